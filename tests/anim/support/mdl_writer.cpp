// A tiny writer of .mdl model files for tests; see mdl_writer.h.
#include "anim/support/mdl_writer.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "anim/mdl_layout.h"

namespace kv::test {
namespace {

namespace h = mdl::header;

// A file image that grows on demand. Each write goes to an absolute offset and extends the image
// if needed, and bytes nobody wrote stay 0. This lets the writers reserve a table, append the data
// it refers to at Size(), and then go back to fill in the offsets.
class Buffer {
 public:
  std::int64_t Size() const { return static_cast<std::int64_t>(bytes.size()); }
  void Grow(std::int64_t to) {
    // Never shrinks, so filling a reserved slot near the front leaves the append position where it
    // was. New bytes are zero.
    if (Size() < to) bytes.resize(static_cast<std::size_t>(to));
  }
  // Rounds the end up to a multiple of 4: 13 becomes 16, and 16 stays 16.
  void Align4() { Grow((Size() + 3) & ~std::int64_t{3}); }
  void I32(std::int64_t at, std::int32_t v) { PutI32(bytes, at, v); }
  void F32(std::int64_t at, float v) {
    std::int32_t bits;
    // Copies the float's bit pattern, not its converted value; PutI32 then fixes the byte order.
    std::memcpy(&bits, &v, 4);
    PutI32(bytes, at, bits);
  }
  void I16(std::int64_t at, std::int16_t v) { PutI16(bytes, at, v); }
  void U8(std::int64_t at, std::uint8_t v) {
    Grow(at + 1);
    bytes[at] = v;
  }
  void Text(std::int64_t at, const std::string& s, std::int64_t width) {
    Grow(at + width);
    // A shorter text leaves the rest of the field as it was, zero in a fresh record: "skin.png" in
    // 64 bytes is followed by 56 zeros. A text of the full width or more is cut and has no
    // terminator.
    std::memcpy(&bytes[at], s.data(), std::min<std::int64_t>(s.size(), width));
  }
  std::vector<std::uint8_t> bytes;
};

// Lays out the animation records and streams of the clips in `group` starting at `start`
// of `out`; writes each clip's animation offset (relative to `base`) into `offsets`.
void LayoutAnimation(const FixtureModel& model, int group, Buffer& out, std::int64_t base,
                     std::vector<std::int64_t>& offsets, std::int64_t* firstRecords,
                     std::int64_t* firstStream) {
  const std::int64_t bones = model.bones.size();
  for (std::size_t s = 0; s < model.sequences.size(); ++s) {
    const FixtureSequence& seq = model.sequences[s];
    // Clips of other groups are passed over and their entries in `offsets` stay untouched, so
    // Write can gather all groups in one vector by calling this once per group.
    if (seq.group != group) continue;
    out.Align4();
    const std::int64_t records = out.Size();
    offsets[s] = records - base;
    // Only 1, 2 or 4 sets are laid out: a blend count of 0 or 1 gives one set, 2 or 3 gives two, 4
    // gives four, and anything above 4 gives two.
    const int sets = seq.blendCount == 4 ? 4 : (seq.blendCount > 1 ? 2 : 1);
    // All records of the clip are reserved before any stream is appended. They must stay
    // contiguous because a record is found by set * bones + bone: with 2 bones, set 1 of bone 0 is
    // record 2.
    out.Grow(records + sets * bones * kAnimRecordSize);
    // Zero stands for "not set yet". No record can start at 0, because both callers reserve a
    // header first.
    if (firstRecords && *firstRecords == 0) *firstRecords = records;
    for (int set = 0; set < sets; ++set) {
      for (std::int64_t b = 0; b < bones; ++b) {
        const std::int64_t record = records + (set * bones + b) * kAnimRecordSize;
        // Channels 0-2 are the position and 3-5 the rotation, in the same order as a bone's values
        // and scales.
        for (int c = 0; c < 6; ++c) {
          // A fixture may list fewer sets or bones than the clip needs; the missing ones count as
          // having no streams.
          if (set >= static_cast<int>(seq.streams.size()) ||
              b >= static_cast<std::int64_t>(seq.streams[set].size()))
            continue;
          const Stream& stream = seq.streams[set][b][c];
          // The record's offset stays 0, which leaves the channel at the bone's base value.
          if (stream.empty()) continue;
          // Taken before the loop, since each entry written moves Size().
          const std::int64_t at = out.Size();
          if (firstStream && *firstStream == 0) *firstStream = at;
          for (std::size_t e = 0; e < stream.size(); ++e) {
            out.I16(at + 2 * e, static_cast<std::int16_t>(stream[e]));
          }
          // The offset counts from the start of this record, not of the file, and is stored low
          // byte first: 300 becomes 44, 1. It has 16 bits, so a stream must start less than 65536
          // bytes after its record.
          out.bytes[record + 2 * c] = static_cast<std::uint8_t>((at - record) & 0xff);
          out.bytes[record + 2 * c + 1] = static_cast<std::uint8_t>((at - record) >> 8);
        }
      }
    }
  }
}

void WriteTexturesAndSkins(Buffer& out, const std::vector<FixtureTexture>& textures,
                           const std::vector<std::vector<int>>& skins, FixtureLayout* layout) {
  out.Align4();
  const std::int64_t table = out.Size();
  out.I32(h::kTextureCount, static_cast<std::int32_t>(textures.size()));
  // With no textures both count and offset are 0, which is how a main file with a companion is
  // written.
  out.I32(h::kTextureOffset, textures.empty() ? 0 : static_cast<std::int32_t>(table));
  for (std::size_t i = 0; i < textures.size(); ++i) {
    const std::int64_t at = table + kTextureSize * i;
    out.Text(at + mdl::texture::kName, textures[i].name, 64);
    out.I32(at + mdl::texture::kFlags, textures[i].flags);
    out.I32(at + mdl::texture::kWidth, textures[i].width);
    out.I32(at + mdl::texture::kHeight, textures[i].height);
  }
  const std::int64_t skin = out.Size();
  // The first row sets the width for all. Every later row needs at least that many entries; extra
  // ones are not written.
  const int refs = skins.empty() ? 0 : static_cast<int>(skins[0].size());
  out.I32(h::kSkinRefCount, refs);
  out.I32(h::kSkinRowCount, static_cast<std::int32_t>(skins.size()));
  out.I32(h::kSkinOffset, static_cast<std::int32_t>(skin));
  for (std::size_t r = 0; r < skins.size(); ++r) {
    // Rows follow each other without padding: with 3 references per row, row 1 reference 2 is
    // entry 5, at byte 10 of the table.
    for (int c = 0; c < refs; ++c) out.I16(skin + 2 * (r * refs + c), skins[r][c]);
  }
  // An odd number of 16-bit entries leaves the end unaligned, and in a main file the body-part
  // table comes next.
  out.Align4();
  if (layout) {
    layout->textures = table;
    layout->skins = skin;
  }
}

}  // namespace

// Stores the value low byte first whatever the host's byte order, extending the vector when the
// field lies past its end.
void PutI32(std::vector<std::uint8_t>& bytes, std::int64_t at, std::int32_t v) {
  if (static_cast<std::int64_t>(bytes.size()) < at + 4) bytes.resize(at + 4);
  // Shifting is done on the unsigned value, so negatives come out in two's complement: -2 becomes
  // FE FF FF FF.
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

void PutI16(std::vector<std::uint8_t>& bytes, std::int64_t at, std::int16_t v) {
  if (static_cast<std::int64_t>(bytes.size()) < at + 2) bytes.resize(at + 2);
  const auto u = static_cast<std::uint16_t>(v);
  bytes[at] = static_cast<std::uint8_t>(u & 0xff);
  bytes[at + 1] = static_cast<std::uint8_t>(u >> 8);
}

// The reverse of PutI32, but without growth or a range check: the caller must make sure that at +
// 4 bytes exist.
std::int32_t GetI32(const std::vector<std::uint8_t>& bytes, std::int64_t at) {
  std::uint32_t u = 0;
  // Each byte is widened to unsigned before the shift, since a top byte of 0x80 or more would not
  // fit a signed int.
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  return static_cast<std::int32_t>(u);
}

// Appends the tables in a fixed order and records where each one starts, so a test can find a
// field and patch it. Tables that refer to later data are reserved first and filled in once the
// offsets are known.
std::vector<std::uint8_t> FixtureModel::Write(FixtureLayout* layout) const {
  FixtureLayout scratch;
  // A caller who doesn't want the layout gets a local one, so nothing below needs a null check.
  if (!layout) layout = &scratch;
  *layout = FixtureLayout{};
  Buffer out;
  // The header's space is taken first, so the bone table starts right behind it and the header
  // fields can be filled in along the way.
  out.Grow(kHeaderSize);
  std::memcpy(out.bytes.data() + h::kIdent, "IDST", 4);
  out.I32(h::kVersion, 10);

  layout->bones = out.Size();
  out.I32(h::kBoneCount, static_cast<std::int32_t>(bones.size()));
  out.I32(h::kBoneOffset, static_cast<std::int32_t>(out.Size()));
  for (const FixtureBone& bone : bones) {
    const std::int64_t at = out.Size();
    out.Grow(at + kBoneSize);
    out.I32(at + mdl::bone::kParent, bone.parent);
    // Controllers, base values and scales are three separate arrays of six 4-byte entries, not six
    // mixed triples.
    for (int c = 0; c < 6; ++c) {
      out.I32(at + mdl::bone::kController + 4 * c, bone.controllers[c]);
      out.F32(at + mdl::bone::kValue + 4 * c, bone.values[c]);
      out.F32(at + mdl::bone::kScale + 4 * c, bone.scales[c]);
    }
  }

  layout->controllers = out.Size();
  out.I32(h::kBoneControllerCount, static_cast<std::int32_t>(controllers.size()));
  out.I32(h::kBoneControllerOffset, static_cast<std::int32_t>(out.Size()));
  for (const FixtureController& c : controllers) {
    const std::int64_t at = out.Size();
    out.Grow(at + kBoneControllerSize);
    out.I32(at + mdl::controller::kType, c.type);
    out.F32(at + mdl::controller::kStart, c.start);
    out.F32(at + mdl::controller::kEnd, c.end);
    out.I32(at + mdl::controller::kNumber, c.number);
  }

  layout->sequences = out.Size();
  out.I32(h::kSequenceCount, static_cast<std::int32_t>(sequences.size()));
  out.I32(h::kSequenceOffset, static_cast<std::int32_t>(out.Size()));
  // Only reserved here: a sequence record holds its animation offset, which isn't known until the
  // streams have been laid out.
  out.Grow(out.Size() + kSequenceSize * static_cast<std::int64_t>(sequences.size()));

  layout->groups = out.Size();
  out.I32(h::kSequenceGroupCount, groupCount);
  out.I32(h::kSequenceGroupOffset, static_cast<std::int32_t>(out.Size()));
  // At least one group record is written, even for a group count of 0.
  out.Grow(out.Size() +
           kSequenceGroupSize * std::max(groupCount, 1));  // group 0 data offset stays 0

  // A clip whose group is not below groupCount keeps the offset 0 from here.
  std::vector<std::int64_t> offsets(sequences.size(), 0);
  LayoutAnimation(*this, 0, out, 0, offsets, &layout->firstRecords, &layout->firstStream);
  // Other groups live in their own files, but the main file holds the offsets into them. Each
  // group is laid out in a throwaway buffer just to learn those offsets. Header size and base must
  // match WriteGroup, or the offsets would point at the wrong bytes in the real group file.
  for (int g = 1; g < groupCount; ++g) {
    Buffer group;
    group.Grow(kGroupFileHeaderSize);
    LayoutAnimation(*this, g, group, 0, offsets, nullptr, nullptr);
  }
  // Fills the reserved records. The address comes from layout->sequences because the end of the
  // buffer has moved on.
  for (std::size_t s = 0; s < sequences.size(); ++s) {
    const FixtureSequence& seq = sequences[s];
    const std::int64_t at = layout->sequences + kSequenceSize * static_cast<std::int64_t>(s);
    out.Text(at + mdl::sequence::kName, seq.name, 32);
    out.F32(at + mdl::sequence::kFps, seq.fps);
    out.I32(at + mdl::sequence::kFrameCount, seq.frames);
    out.I32(at + mdl::sequence::kMotionBits, seq.motionBits);
    out.I32(at + mdl::sequence::kMotionBone, seq.motionBone);
    out.I32(at + mdl::sequence::kBlendCount, seq.blendCount);
    out.I32(at + mdl::sequence::kAnimOffset, static_cast<std::int32_t>(offsets[s]));
    for (int a = 0; a < 2; ++a) {
      out.I32(at + mdl::sequence::kBlendType + 4 * a, seq.blendType[a]);
      out.F32(at + mdl::sequence::kBlendStart + 4 * a, seq.blendStart[a]);
      out.F32(at + mdl::sequence::kBlendEnd + 4 * a, seq.blendEnd[a]);
    }
    out.I32(at + mdl::sequence::kGroup, seq.group);
  }

  WriteTexturesAndSkins(out, textures, skins, layout);

  layout->bodyParts = out.Size();
  out.I32(h::kBodyPartCount, static_cast<std::int32_t>(bodyParts.size()));
  out.I32(h::kBodyPartOffset, static_cast<std::int32_t>(out.Size()));
  // The whole part table is reserved before any submodel, so the parts stay contiguous while their
  // contents are appended behind them.
  out.Grow(out.Size() + kBodyPartSize * static_cast<std::int64_t>(bodyParts.size()));
  for (std::size_t p = 0; p < bodyParts.size(); ++p) {
    const FixtureBodyPart& part = bodyParts[p];
    const std::int64_t partAt = layout->bodyParts + kBodyPartSize * static_cast<std::int64_t>(p);
    const std::int64_t subs = out.Size();
    out.I32(partAt + mdl::body_part::kSubmodelCount,
            static_cast<std::int32_t>(part.submodels.size()));
    out.I32(partAt + mdl::body_part::kBase, part.base);
    out.I32(partAt + mdl::body_part::kSubmodelOffset, static_cast<std::int32_t>(subs));
    out.Grow(subs + kSubmodelSize * static_cast<std::int64_t>(part.submodels.size()));
    // Only the first one met is kept; 0 can't be a real position because the header lies there.
    if (layout->firstSubmodel == 0) layout->firstSubmodel = subs;
    for (std::size_t s = 0; s < part.submodels.size(); ++s) {
      const FixtureSubmodel& sub = part.submodels[s];
      const std::int64_t at = subs + kSubmodelSize * static_cast<std::int64_t>(s);
      // A count, then the offsets of its bone bytes and of its points, in that order.
      auto points = [&](const std::vector<FixturePoint>& list, std::int64_t countAt) {
        // The three fields are consecutive: the count at countAt, the bone bytes' offset 4 further
        // and the points' offset 8 further.
        out.I32(at + countAt, static_cast<std::int32_t>(list.size()));
        const std::int64_t bonesAt = out.Size();
        // One byte per point names the bone it hangs on. Five points take 5 bytes, and the
        // alignment after them puts the floats on a multiple of 4.
        for (std::size_t i = 0; i < list.size(); ++i) out.U8(bonesAt + i, list[i].bone);
        out.Align4();
        const std::int64_t pointsAt = out.Size();
        for (std::size_t i = 0; i < list.size(); ++i) {
          out.F32(pointsAt + kPointSize * i, list[i].x);
          out.F32(pointsAt + kPointSize * i + 4, list[i].y);
          out.F32(pointsAt + kPointSize * i + 8, list[i].z);
        }
        out.I32(at + countAt + 4, static_cast<std::int32_t>(bonesAt));
        out.I32(at + countAt + 8, static_cast<std::int32_t>(pointsAt));
      };
      points(sub.vertices, mdl::submodel::kVertexCount);
      points(sub.normals, mdl::submodel::kNormalCount);
      const std::int64_t meshes = out.Size();
      if (layout->firstMesh == 0) layout->firstMesh = meshes;
      out.I32(at + mdl::submodel::kMeshCount, static_cast<std::int32_t>(sub.meshes.size()));
      out.I32(at + mdl::submodel::kMeshOffset, static_cast<std::int32_t>(meshes));
      // Mesh records are reserved together, then each mesh appends its commands behind them.
      out.Grow(meshes + kMeshSize * static_cast<std::int64_t>(sub.meshes.size()));
      for (std::size_t m = 0; m < sub.meshes.size(); ++m) {
        const FixtureMesh& mesh = sub.meshes[m];
        const std::int64_t meshAt = meshes + kMeshSize * static_cast<std::int64_t>(m);
        const std::int64_t commands = out.Size();
        if (layout->firstCommands == 0) layout->firstCommands = commands;
        std::int64_t c = commands;
        int triangles = 0;
        for (const FixtureCommand& command : mesh.commands) {
          const int n = static_cast<int>(command.vertices.size());
          // The sign carries the kind: a strip of 5 vertices is written as 5, a fan of 5 as -5.
          out.I16(c, static_cast<std::int16_t>(command.fan ? -n : n));
          c += 2;
          for (const FixtureVertexEntry& v : command.vertices) {
            out.I16(c, v.vertex);
            out.I16(c + 2, v.normal);
            out.I16(c + 4, v.s);
            out.I16(c + 6, v.t);
            c += kCommandVertexSize;
          }
          // Strips and fans both yield n - 2 triangles, so 5 vertices give 3; fewer than 3
          // vertices give none.
          triangles += n >= 3 ? n - 2 : 0;
        }
        // A count of 0 ends the command list, so a command in the fixture needs at least one
        // vertex.
        out.I16(c, 0);
        out.Align4();
        out.I32(meshAt + mdl::mesh::kTriangleCount, triangles);
        out.I32(meshAt + mdl::mesh::kCommandOffset, static_cast<std::int32_t>(commands));
        out.I32(meshAt + mdl::mesh::kSkinRef, mesh.skinRef);
        out.I32(meshAt + mdl::mesh::kNormalCount, mesh.normalCount);
      }
    }
  }
  // Must come after everything has been appended, since it stores the final size.
  out.I32(h::kLength, static_cast<std::int32_t>(out.Size()));  // as the format's tools write it
  layout->size = out.Size();
  return out.bytes;
}

// Writes the separate file of one group: a short header, then the records and streams of that
// group's clips.
std::vector<std::uint8_t> FixtureModel::WriteGroup(int group) const {
  Buffer out;
  out.Grow(kGroupFileHeaderSize);
  std::memcpy(out.bytes.data(), "IDSQ", 4);
  out.I32(4, 10);
  std::vector<std::int64_t> offsets(sequences.size(), 0);
  // The offsets are dropped here, because Write has already put the same ones into the main file's
  // sequence records.
  LayoutAnimation(*this, group, out, 0, offsets, nullptr, nullptr);
  return out.bytes;
}

std::vector<std::uint8_t> FixtureModel::WriteTextureFile(
    const std::vector<FixtureTexture>& textures, const std::vector<std::vector<int>>& skins) {
  Buffer out;
  // The companion has a full-size header like a main file, but past ident and version only the
  // texture and skin fields are set; the other counts stay 0.
  out.Grow(kHeaderSize);
  std::memcpy(out.bytes.data() + h::kIdent, "IDST", 4);
  out.I32(h::kVersion, 10);
  WriteTexturesAndSkins(out, textures, skins, nullptr);
  return out.bytes;
}

ModelFolder::ModelFolder() {
  // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char pattern[] = "/tmp/kv_anim_XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  ::mkdir((root_ + "/model").c_str(), 0755);
}

ModelFolder::~ModelFolder() {
  const std::string dir = root_ + "/model";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      // The two directory links can't be unlinked. Everything else has to go, because rmdir only
      // removes an empty folder: first "model", then the root around it.
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        ::unlink((dir + "/" + e->d_name).c_str());
      }
    }
    closedir(d);
  }
  ::rmdir(dir.c_str());
  ::rmdir(root_.c_str());
}

void ModelFolder::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  // An existing file of that name is replaced. The path is absolute, so writing works whatever the
  // current directory is.
  std::ofstream file(root_ + "/model/" + name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void ModelFolder::CopyFrom(const std::string& path, const std::string& name) const {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  // A file that couldn't be opened has the fail bit but not the end-of-file bit, so it throws here
  // instead of being copied as an empty file.
  if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + path);
  Write(name, bytes);
}

// The common starting point of the tests, which change single fields before writing. Expected
// values elsewhere rely on its numbers, such as the child's offset of 10 and the 11 frames of
// "idle".
FixtureModel TwoBoneModel() {
  FixtureModel m;
  FixtureBone root;
  root.values = {0, 0, 0, 0, 0, 0};
  // A stored position value counts as whole units and a stored rotation value as hundredths of a
  // radian, so 110 means X 110 or 1.1 rad.
  root.scales = {1, 1, 1, 0.01f, 0.01f, 0.01f};
  FixtureBone child;
  child.parent = 0;
  child.values = {10, 0, 0, 0, 0, 0};
  child.scales = {1, 1, 1, 0.01f, 0.01f, 0.01f};
  m.bones = {root, child};
  // A rotation controller no channel uses: settings change bytes, never the pose.
  m.controllers = {{8, -30, 30, 0}};

  FixtureSequence idle;
  idle.name = "idle";
  idle.fps = 10;
  idle.frames = 11;
  // Root position X: 3 stored values covering frames 0-4 (a repeated tail), 2 values
  // covering frames 5-6 exactly (no tail), then 1 value repeated over frames 7-10.
  Stream px = {RunHeader(3, 5), Value(0),   Value(10),       Value(20), RunHeader(2, 2),
               Value(100),      Value(110), RunHeader(1, 4), Value(200)};
  // Root rotation Z: the same shape, in steps of 0.01 rad.
  Stream rz = px;
  // One set, with streams on the root's channels 0 and 5 only. The child has none, so it moves
  // only because the root carries it.
  idle.streams = {{{px, {}, {}, {}, {}, rz}, {}}};
  // "walk" has no streams at all and holds the base pose until a test gives it some.
  FixtureSequence walk;
  walk.name = "walk";
  walk.fps = 20;
  walk.frames = 5;
  m.sequences = {idle, walk};

  m.textures = {{"skin.png", 0, 64, 32}};
  m.skins = {{0}};

  FixtureSubmodel sub;
  // Vertices 0-2 hang on the root and 3-4 on the child, spaced one unit apart along X.
  for (int i = 0; i < 5; ++i) sub.vertices.push_back({i < 3 ? 0 : 1, float(i), 0, 0});
  sub.normals = {{0, 0, 0, 1}, {0, 0, 0, -1}};
  FixtureMesh mesh;
  mesh.normalCount = 2;
  FixtureCommand strip;
  // The strip uses normal 0 and the fan normal 1, which points the other way. The texture
  // coordinates end at 32, 16, inside the 64 x 32 texture.
  for (int i = 0; i < 5; ++i) strip.vertices.push_back({i, 0, 8 * i, 4 * i});
  FixtureCommand fan;
  fan.fan = true;
  for (int i = 0; i < 5; ++i) fan.vertices.push_back({i, 1, 8 * i, 4 * i});
  mesh.commands = {strip, fan};
  sub.meshes = {mesh};
  FixtureBodyPart part;
  part.submodels = {sub};
  m.bodyParts = {part};
  return m;
}

}  // namespace kv::test
