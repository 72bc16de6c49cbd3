// The .mdl files, written from the structures of mdl_writer.h in the layout the
// system's readers use (anim/mdl_layout.h).
#include "mdl_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "anim/mdl_layout.h"

namespace kv::assetgen {
namespace {

namespace h = mdl::header;
namespace bone = mdl::bone;
namespace seq = mdl::sequence;
namespace group = mdl::group;
namespace tex = mdl::texture;
namespace part = mdl::body_part;
namespace sub = mdl::submodel;
namespace mesh = mdl::mesh;

// A growing little-endian byte image with patchable fields.
class Bytes {
 public:
  std::size_t Size() const { return data_.size(); }
  void Align4() {
    while (data_.size() % 4) data_.push_back(0);
  }
  // Returns an offset and not a pointer, because later growth may move the storage. The new bytes
  // are zero, so a field that is not patched reads as zero and a short name is already terminated.
  std::size_t Reserve(std::size_t n) {
    std::size_t at = data_.size();
    data_.resize(at + n, 0);
    return at;
  }
  void I32(std::size_t at, std::int32_t v) { Put(at, &v, 4); }
  void F32(std::size_t at, float v) { Put(at, &v, 4); }
  void I16(std::size_t at, std::int16_t v) { Put(at, &v, 2); }
  void U8(std::size_t at, std::uint8_t v) { data_[at] = v; }
  // Copies at most width - 1 bytes, which leaves the last byte of the field at the zero put there
  // by Reserve. Longer names are cut without an error, so CheckModel has to refuse the ones that
  // matter.
  void Name(std::size_t at, const std::string& s, std::size_t width) {
    std::memcpy(&data_[at], s.data(), std::min(s.size(), width - 1));
  }
  void PushI16(std::int16_t v) { I16(Reserve(2), v); }
  const std::vector<std::uint8_t>& Data() const { return data_; }

 private:
  // Overwrites bytes that Reserve has already made; it does not grow the image.
  void Put(std::size_t at, const void* v, std::size_t n) {
    // Little-endian host assumed (the only kind the system runs on); copy bytewise.
    std::memcpy(&data_[at], v, n);
  }
  std::vector<std::uint8_t> data_;
};

// A channel value is stored as a 16-bit raw number and comes back as base + raw * scale.
// EncodeClip applies the inverse, so scale must not be zero.
struct ChannelCoding {
  float base = 0, scale = 1;
};

// Drops the last four characters, taken to be ".mdl", without looking at them: "bear_intro.mdl"
// gives "bear_intro". A name of four characters or fewer comes back whole.
std::string Stem(const std::string& name) {
  return name.size() > 4 ? name.substr(0, name.size() - 4) : name;
}

// For "bear_intro.mdl" and n = 1 this gives "bear_intro01.mdl". MdlFileNames, the group table and
// the final write all take the name from here, so they agree.
std::string GroupFileName(const std::string& name, int n) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%02d.mdl", n);
  return Stem(name) + suffix;
}

std::string TextureFileName(const std::string& name) {
  return Stem(name) + "T.mdl";
}

bool WriteFile(const std::string& path, const Bytes& b, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(b.Data().data(), 1, b.Size(), f) == b.Size();
  // Buffered bytes may reach the disk only at fclose, so its result counts too. The call stands
  // left of && so that the file is closed even after a short write.
  if (f) ok = (std::fclose(f) == 0) && ok;
  if (!ok) *error = path + ": cannot write the file";
  return ok;
}

// Run-length encodes one channel. A run ends with a repeated tail (stored once) or at
// the end of the clip, so positions interpolate correctly across run boundaries.
void EncodeStream(const std::vector<std::int16_t>& raw, Bytes* out) {
  std::size_t n = raw.size(), pos = 0;
  while (pos < n) {
    // Each run is two count bytes (values stored, frames covered) and then the stored values; the
    // last value holds for the frames left over. Thus 5 7 7 7 7 9 becomes the run (2, 5) 5 7 and
    // the run (1, 1) 9.
    std::vector<std::int16_t> stored;
    std::size_t total = 0, j = pos;
    while (j < n && total < kMaxRunFrames) {
      if (!stored.empty() && raw[j] == stored.back()) {
        // Counts how many further frames repeat the last stored value, stopping where the run
        // would no longer fit its one-byte frame count.
        std::size_t e = j;
        while (e < n && raw[e] == stored.back() && total + (e - j) < kMaxRunFrames) ++e;
        // Ending a run makes the next one pay for a new two-byte header, so one or two repeats in
        // mid-clip are stored as plain values. At the end of the clip no run follows, and even a
        // single repeat is left out.
        if (e - j >= 3 || e == n) {
          total += e - j;
          j = e;
          break;
        }
      }
      stored.push_back(raw[j]);
      ++total;
      ++j;
    }
    std::size_t at = out->Reserve(2);
    out->U8(at, static_cast<std::uint8_t>(stored.size()));
    out->U8(at + 1, static_cast<std::uint8_t>(total));
    for (std::int16_t v : stored) out->PushI16(v);
    pos = j;
  }
}

// Appends one clip's animation records and streams to out; offsets inside are relative
// to each bone's record, as the format wants.
bool EncodeClip(const MdlClipDesc& clip, const std::vector<std::array<ChannelCoding, 6>>& codes,
                Bytes* out, std::string* error) {
  std::size_t bones = codes.size();
  // All bone records come first, in one block, so a stream lies at a positive distance from its
  // record and offset 0 stays free to mean "no stream".
  std::size_t records = out->Reserve(bones * kAnimRecordSize);
  for (std::size_t b = 0; b < bones; ++b) {
    for (int c = 0; c < 6; ++c) {
      std::vector<std::int16_t> raw(clip.frames.size());
      bool any = false;
      for (std::size_t f = 0; f < clip.frames.size(); ++f) {
        float v = (clip.frames[f][b][c] - codes[b][c].base) / codes[b][c].scale;
        // WriteMdl picks scales that keep the quotient within about 32000 either way; the clamp
        // keeps the cast to 16 bits in range whatever comes in.
        long q = std::lround(Clamp(v, -32767.f, 32767.f));
        raw[f] = static_cast<std::int16_t>(q);
        any = any || q != 0;
      }
      if (!any) continue;  // offset 0: the base value on every frame
      out->Align4();
      std::size_t record = records + b * kAnimRecordSize;
      std::size_t offset = out->Size() - record;
      // The offset counts from this bone's own record and is stored as an unsigned 16-bit number,
      // so the streams of a clip can reach at most 65535 bytes past the record that refers to
      // them.
      if (offset > 0xffff) {
        *error = "clip \"" + clip.name + "\": animation data too large for 16-bit offsets";
        return false;
      }
      out->I16(record + c * 2, static_cast<std::int16_t>(static_cast<std::uint16_t>(offset)));
      EncodeStream(raw, out);
    }
  }
  out->Align4();
  return true;
}

// Runs before anything is laid out. The later loops index frames by bone and cast counts to narrow
// fields without checking again, so a new limit belongs here.
bool CheckModel(const MdlModelDesc& m, std::string* error) {
  auto fail = [&](const std::string& what) {
    *error = m.name + ": " + what;
    return false;
  };
  if (m.bones.empty() || m.bones.size() > kMaxBones) return fail("bone count out of range");
  // A parent must have a lower index than its child, so that one forward pass can resolve the
  // hierarchy. Bone 3 may have parent 0, 1, 2 or -1, the value for a root.
  for (std::size_t b = 0; b < m.bones.size(); ++b)
    if (m.bones[b].parent >= static_cast<int>(b))
      return fail("bone " + m.bones[b].name + " comes before its parent");
  for (const MdlClipDesc& c : m.clips) {
    if (c.frames.empty() || c.frames.size() > kMaxRunFrames)
      return fail("clip " + c.name + " needs 1 to 255 frames");
    // Tighter than the 31 characters that the 32-byte name field filled by WriteMdl could hold.
    if (c.name.size() > 19) return fail("clip name " + c.name + " longer than 19 characters");
    for (const auto& f : c.frames)
      if (f.size() != m.bones.size()) return fail("clip " + c.name + " lacks bone channels");
  }
  for (const MdlBodyPartDesc& p : m.bodyParts)
    for (const MdlSubmodelDesc& s : p.submodels) {
      // The limit applies to the submodel as a whole, so the counts of its meshes are added up.
      // They are the caller's declared counts and are not derived from the commands.
      int tris = 0;
      for (const MdlMeshDesc& mesh : s.meshes) tris += mesh.triangleCount;
      if (tris > kMaxSubmodelTriangles)
        return fail("submodel " + s.name + " has too many triangles");
      if (s.vertices.size() > kMaxSubmodelVertices || s.normals.size() > kMaxSubmodelNormals)
        return fail("submodel " + s.name + " has too many vertices or normals");
    }
  for (const MdlTextureDesc& t : m.textures)
    if (t.name.size() > 51) return fail("texture name " + t.name + " longer than 51 characters");
  return true;
}

// Writes the texture table and skins into b and patches the header fields at hdr.
void PutTextures(const MdlModelDesc& m, std::size_t hdr, Bytes* b) {
  b->Align4();
  std::size_t tex = b->Reserve(m.textures.size() * kTextureSize);
  for (std::size_t i = 0; i < m.textures.size(); ++i) {
    // The local tex hides the namespace alias of that name, yet tex::kName still resolves, because
    // lookup before :: ignores variables. The same holds for part and mesh in PutBodyParts.
    std::size_t at = tex + i * kTextureSize;
    b->Name(at + tex::kName, m.textures[i].name, 64);
    b->I32(at + tex::kFlags, m.textures[i].flags);
    b->I32(at + tex::kWidth, m.textures[i].width);
    b->I32(at + tex::kHeight, m.textures[i].height);
  }
  b->I32(hdr + h::kTextureCount, static_cast<int>(m.textures.size()));
  b->I32(hdr + h::kTextureOffset, static_cast<int>(tex));
  // The first row sets the width of the whole table, so the other rows need at least as many
  // entries. With 3 references, row 1, column 2 lies (1 * 3 + 2) * 2 = 10 bytes into the table.
  int refs = m.skins.empty() ? 0 : static_cast<int>(m.skins[0].size());
  std::size_t skin = b->Reserve(m.skins.size() * refs * 2);
  for (std::size_t r = 0; r < m.skins.size(); ++r)
    for (int c = 0; c < refs; ++c) b->I16(skin + (r * refs + c) * 2, m.skins[r][c]);
  b->I32(hdr + h::kSkinRefCount, refs);
  b->I32(hdr + h::kSkinRowCount, static_cast<int>(m.skins.size()));
  b->I32(hdr + h::kSkinOffset, static_cast<int>(skin));
}

// Writes at offsets from the start of the image, so the header must be the first thing reserved in
// b.
void PutIdent(Bytes* b, const std::string& name) {
  b->Name(h::kIdent, "KVMD", 5);
  b->I32(h::kVersion, 1);
  b->Name(h::kName, name, 64);
}

void PutBodyParts(const MdlModelDesc& m, Bytes* b) {
  b->Align4();
  std::size_t parts = b->Reserve(m.bodyParts.size() * kBodyPartSize);
  b->I32(h::kBodyPartCount, static_cast<int>(m.bodyParts.size()));
  b->I32(h::kBodyPartOffset, static_cast<int>(parts));
  // Bases are the place values of a mixed-radix number, so one integer can select a submodel in
  // every part. Parts with 2, 3 and 2 submodels get bases 1, 2 and 6.
  int base = 1;
  for (std::size_t p = 0; p < m.bodyParts.size(); ++p) {
    const MdlBodyPartDesc& part = m.bodyParts[p];
    std::size_t pa = parts + p * kBodyPartSize;
    b->Name(pa + part::kName, part.name, 64);
    b->I32(pa + part::kSubmodelCount, static_cast<int>(part.submodels.size()));
    b->I32(pa + part::kBase, base);
    // A part without submodels counts as one choice; a factor of zero would wipe out the bases of
    // the parts after it.
    base *= std::max<int>(1, static_cast<int>(part.submodels.size()));
    // The records of a part are reserved together before any vertex data is added, since they are
    // addressed by a fixed stride from one offset. The mesh records below follow the same rule.
    std::size_t subs = b->Reserve(part.submodels.size() * kSubmodelSize);
    b->I32(pa + part::kSubmodelOffset, static_cast<int>(subs));
    for (std::size_t s = 0; s < part.submodels.size(); ++s) {
      const MdlSubmodelDesc& sm = part.submodels[s];
      std::size_t sa = subs + s * kSubmodelSize;
      b->Name(sa + sub::kName, sm.name, 64);
      b->I32(sa + sub::kMeshCount, static_cast<int>(sm.meshes.size()));
      std::size_t meshes = b->Reserve(sm.meshes.size() * kMeshSize);
      b->I32(sa + sub::kMeshOffset, static_cast<int>(meshes));
      b->I32(sa + sub::kVertexCount, static_cast<int>(sm.vertices.size()));
      // One bone index per byte, in vertex order. The count field is taken from vertices, so
      // vertexBones needs an entry for each of them; the same goes for normals and normalBones.
      std::size_t vb = b->Reserve(sm.vertexBones.size());
      for (std::size_t i = 0; i < sm.vertexBones.size(); ++i) b->U8(vb + i, sm.vertexBones[i]);
      // The byte list can end at an odd offset, and the floats after it should start on a 4-byte
      // boundary.
      b->Align4();
      std::size_t vt = b->Reserve(sm.vertices.size() * kPointSize);
      for (std::size_t i = 0; i < sm.vertices.size(); ++i) {
        b->F32(vt + i * kPointSize, sm.vertices[i].x);
        b->F32(vt + i * kPointSize + 4, sm.vertices[i].y);
        b->F32(vt + i * kPointSize + 8, sm.vertices[i].z);
      }
      b->I32(sa + sub::kVertexBoneOffset, static_cast<int>(vb));
      b->I32(sa + sub::kVertexOffset, static_cast<int>(vt));
      b->I32(sa + sub::kNormalCount, static_cast<int>(sm.normals.size()));
      std::size_t nb = b->Reserve(sm.normalBones.size());
      for (std::size_t i = 0; i < sm.normalBones.size(); ++i) b->U8(nb + i, sm.normalBones[i]);
      b->Align4();
      std::size_t nt = b->Reserve(sm.normals.size() * kPointSize);
      for (std::size_t i = 0; i < sm.normals.size(); ++i) {
        b->F32(nt + i * kPointSize, sm.normals[i].x);
        b->F32(nt + i * kPointSize + 4, sm.normals[i].y);
        b->F32(nt + i * kPointSize + 8, sm.normals[i].z);
      }
      b->I32(sa + sub::kNormalBoneOffset, static_cast<int>(nb));
      b->I32(sa + sub::kNormalOffset, static_cast<int>(nt));
      for (std::size_t k = 0; k < sm.meshes.size(); ++k) {
        const MdlMeshDesc& mesh = sm.meshes[k];
        std::size_t ma = meshes + k * kMeshSize;
        b->Align4();
        std::size_t cmds = b->Size();
        for (const MdlCommand& c : mesh.commands) {
          int n = static_cast<int>(c.refs.size());
          // The sign carries the kind and the magnitude the length: a fan of 5 writes -5, then 5 *
          // 4 = 20 numbers. A command without vertices would write 0, which is the end mark of the
          // list.
          b->PushI16(static_cast<std::int16_t>(c.fan ? -n : n));
          for (const MdlVertexRef& r : c.refs) {
            b->PushI16(r.vertex);
            b->PushI16(r.normal);
            b->PushI16(r.s);
            b->PushI16(r.t);
          }
        }
        // The zero ends the command list; no length in bytes is stored for it.
        b->PushI16(0);
        b->I32(ma + mesh::kTriangleCount, mesh.triangleCount);
        b->I32(ma + mesh::kCommandOffset, static_cast<int>(cmds));
        b->I32(ma + mesh::kSkinRef, mesh.skinRef);
        b->I32(ma + mesh::kNormalCount, mesh.normalCount);
      }
    }
  }
}

}  // namespace

std::vector<std::string> MdlFileNames(const MdlModelDesc& m) {
  std::vector<std::string> names{m.name};
  if (m.separateTextureFile) names.push_back(TextureFileName(m.name));
  int groups = 1;
  // Groups are counted by the highest number in use, so gaps still get a file. Clips in groups 0
  // and 2 make three groups and the files 01 and 02, where 01 holds only its tag. WriteMdl counts
  // in the same way.
  for (const MdlClipDesc& c : m.clips) groups = std::max(groups, c.group + 1);
  for (int g = 1; g < groups; ++g) names.push_back(GroupFileName(m.name, g));
  return names;
}

// Builds every file in memory and writes them at the end, so a broken limit, even one found while
// encoding, leaves the directory untouched. A failed write stops at that file and leaves the
// earlier ones in place.
bool WriteMdl(const std::string& dir, const MdlModelDesc& m, std::string* error) {
  if (!CheckModel(m, error)) return false;

  // Channel coding is per bone and shared by all clips: base = rest value, scale from
  // the largest deviation any clip makes.
  std::vector<std::array<ChannelCoding, 6>> codes(m.bones.size());
  for (std::size_t b = 0; b < m.bones.size(); ++b)
    for (int c = 0; c < 6; ++c) {
      float dev = 0;
      for (const MdlClipDesc& clip : m.clips)
        for (const auto& f : clip.frames)
          dev = std::max(dev, std::fabs(f[b][c] - m.bones[b].rest[c]));
      codes[b][c].base = m.bones[b].rest[c];
      // Using 32000 and not 32767 leaves room for rounding. A largest deviation of 1.6 gives a
      // scale of 0.00005, so that frame is stored as 32000. A channel that hardly moves gets scale
      // 1, which avoids a division by almost zero; its values round to 0 and EncodeClip stores no
      // stream.
      codes[b][c].scale = dev > 1e-6f ? dev / 32000.0f : 1.0f;
    }

  Bytes main;
  main.Reserve(kHeaderSize);
  PutIdent(&main, m.name);

  std::size_t bones = main.Reserve(m.bones.size() * kBoneSize);
  main.I32(h::kBoneCount, static_cast<int>(m.bones.size()));
  main.I32(h::kBoneOffset, static_cast<int>(bones));
  for (std::size_t b = 0; b < m.bones.size(); ++b) {
    std::size_t at = bones + b * kBoneSize;
    main.Name(at + bone::kName, m.bones[b].name, 32);
    main.I32(at + bone::kParent, m.bones[b].parent);
    for (int c = 0; c < 6; ++c) {
      // A zero left by Reserve would name controller 0, so each channel is set to -1 to match the
      // empty controller table below.
      main.I32(at + bone::kController + c * 4, -1);
      main.F32(at + bone::kValue + c * 4, codes[b][c].base);
      main.F32(at + bone::kScale + c * 4, codes[b][c].scale);
    }
  }
  main.I32(h::kBoneControllerCount, 0);
  main.I32(h::kBoneControllerOffset, static_cast<int>(main.Size()));

  std::size_t seqs = main.Reserve(m.clips.size() * kSequenceSize);
  main.I32(h::kSequenceCount, static_cast<int>(m.clips.size()));
  main.I32(h::kSequenceOffset, static_cast<int>(seqs));
  int groups = 1;
  for (const MdlClipDesc& c : m.clips) groups = std::max(groups, c.group + 1);
  std::size_t groupTable = main.Reserve(kSequenceGroupSize * groups);
  main.I32(h::kSequenceGroupCount, groups);
  main.I32(h::kSequenceGroupOffset, static_cast<int>(groupTable));
  for (int g = 0; g < groups; ++g) {
    main.Name(groupTable + g * kSequenceGroupSize + group::kLabel, g == 0 ? "default" : "group",
              32);
    main.Name(groupTable + g * kSequenceGroupSize + group::kFileName,
              g == 0 ? m.name : GroupFileName(m.name, g), 64);
  }

  // With a companion file, the texture and skin fields of this header keep their zeros.
  if (!m.separateTextureFile) PutTextures(m, 0, &main);
  PutBodyParts(m, &main);

  // Animation data: group 0 at the end of the main file, others in their own files.
  std::vector<Bytes> groupData(groups);
  groupData[0].Reserve(0);
  // A group file's header is never read (mdl_layout.h): an 8-byte tag stands for it.
  for (int g = 1; g < groups; ++g) groupData[g].Reserve(8);
  for (std::size_t i = 0; i < m.clips.size(); ++i) {
    const MdlClipDesc& clip = m.clips[i];
    // The group count covers the highest group used, so only a negative group could fall outside
    // the vector; callers must pass 0 or more.
    Bytes& data = groupData[clip.group];
    data.Align4();
    // Measured within the group's own image. In a group file the 8-byte tag is included, so its
    // first clip sits at offset 8; for group 0 the position counts from the data offset patched in
    // below.
    std::size_t offset = data.Size();
    if (!EncodeClip(clip, codes, &data, error)) {
      *error = m.name + ": " + *error;
      return false;
    }
    std::size_t at = seqs + i * kSequenceSize;
    main.Name(at + seq::kName, clip.name, 32);
    main.F32(at + seq::kFps, clip.fps);
    main.I32(at + seq::kFrameCount, static_cast<int>(clip.frames.size()));
    main.I32(at + seq::kMotionBits, clip.motionBits);
    main.I32(at + seq::kMotionBone, clip.motionBone);
    main.I32(at + seq::kBlendCount, 1);
    main.I32(at + seq::kAnimOffset, static_cast<int>(offset));
    main.I32(at + seq::kGroup, clip.group);
  }
  // The streams of group 0 were aligned relative to their own buffer, so the copy must begin on a
  // 4-byte boundary to keep them aligned.
  main.Align4();
  std::size_t group0 = main.Size();
  main.I32(groupTable + group::kDataOffset, static_cast<int>(group0));
  std::size_t at = main.Reserve(groupData[0].Size());
  for (std::size_t k = 0; k < groupData[0].Size(); ++k) main.U8(at + k, groupData[0].Data()[k]);
  // Must come after the last growth of the image, since it records the final size.
  main.I32(h::kLength, static_cast<int>(main.Size()));

  if (!WriteFile(dir + "/" + m.name, main, error)) return false;
  if (m.separateTextureFile) {
    Bytes tex;
    tex.Reserve(kHeaderSize);
    PutIdent(&tex, TextureFileName(m.name));
    PutTextures(m, 0, &tex);
    tex.I32(h::kLength, static_cast<int>(tex.Size()));
    if (!WriteFile(dir + "/" + TextureFileName(m.name), tex, error)) return false;
  }
  for (int g = 1; g < groups; ++g) {
    // Fills the 8 bytes reserved earlier: four letters, then the group number. The width of 5 is
    // what lets Name copy all four.
    groupData[g].Name(0, "KVSG", 5);
    groupData[g].I32(4, g);
    if (!WriteFile(dir + "/" + GroupFileName(m.name, g), groupData[g], error)) return false;
  }
  return true;
}

}  // namespace kv::assetgen
