// Load-time checks of .mdl file images; see mdl_validate.h.
#include "anim/mdl_validate.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace kv {
namespace {

// Walks the bytes of a model's main, texture and sequence-group files once before playback and
// drawing read them in place. CheckTextureTable runs on its own for a single file; CheckModel then
// goes through bones, sequences and body parts in that order, because the later checks rely on the
// bone count that CheckBones has bounded. CheckBodyParts descends from body part to submodel to
// mesh and adds up normals and triangles on the way. No check keeps state between calls: each one
// reads through the file views and passes a false result straight up, so the message written first
// is the one that stays.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...) {
  // vsnprintf cuts a longer message at 511 characters and still terminates it, so a long clip name
  // taken from the file can't overrun the buffer.
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// Every check below stops at the first problem: it writes the message and returns false.
bool Fail(std::string* error, const MdlFileRef& file, const std::string& what) {
  // The file name is read only when a message is wanted, so file.name must point to a string
  // whenever error is not null.
  if (error) *error = "bad model file " + *file.name + ": " + what;
  // The result is false in both cases, so callers can report and leave with a single return
  // statement.
  return false;
}

bool Finite(float v) {
  return std::isfinite(v);
}

// A table of `count` records of `size` bytes at `offset`, with count in [min, max].
bool CheckTable(const MdlFileRef& file, const char* what, std::int64_t count, std::int64_t offset,
                std::int64_t size, std::int64_t min, std::int64_t max, std::string* error) {
  // The count is bounded before it is multiplied by the record size below. A negative or huge
  // count from the file therefore never reaches the range test, and the 64-bit product can't
  // overflow.
  if (count < min) {
    return Fail(error, file,
                Fmt("%s count %lld is below %lld", what, static_cast<long long>(count),
                    static_cast<long long>(min)));
  }
  if (count > max) {
    return Fail(error, file,
                Fmt("%s count %lld is over the limit of %lld", what, static_cast<long long>(count),
                    static_cast<long long>(max)));
  }
  // An empty table passes whatever its offset says, since no record of it will be read.
  if (count > 0 && !file.view.Has(offset, count * size)) {
    return Fail(error, file,
                Fmt("%s table at offset %lld (%lld records) lies outside the file (%lld bytes)",
                    what, static_cast<long long>(offset), static_cast<long long>(count),
                    static_cast<long long>(file.view.Size())));
  }
  return true;
}

bool CheckHeaderSize(const MdlFileRef& file, std::string* error) {
  if (file.view.Size() < kHeaderReadSize) {
    return Fail(
        error, file,
        Fmt("the file is %lld bytes, too short for its %lld-byte header",
            static_cast<long long>(file.view.Size()), static_cast<long long>(kHeaderReadSize)));
  }
  return true;
}

// Walks a value stream as the decoder does for every whole frame 0..lastFrame and checks
// that each entry it can read lies inside the file. Runs covering no frames are skipped
// by the decoder at every frame; a run's last frame may read the following run's header
// and first value.
bool StreamWalkable(const ByteView& view, std::int64_t at, std::int64_t lastFrame) {
  // First frame covered by the run at `at`. Example with lastFrame 5: a run at byte 100 with valid
  // 2 and total 4 covers frames 0-3 and its successor starts at 106. Frame 3 also reads that
  // successor, so bytes 106-109 must exist. If the run at 106 has valid 3 and total 2, it covers
  // frames 4-5 and holds one value more than it needs, so nothing after it is read and the walk
  // ends with true.
  std::int64_t runStart = 0;
  for (;;) {
    if (!view.Has(at, 2)) return false;
    const int valid = view.U8(at);
    const int total = view.U8(at + 1);
    // A run is a two-byte header followed by `valid` two-byte values, so the next run begins 2 *
    // (valid + 1) bytes on. That is at least 2, so the loop always moves forward and must end,
    // even on a stream made only of runs with total 0.
    const std::int64_t next = at + 2 * (valid + 1);
    if (total == 0) {
      at = next;
      continue;
    }
    if (!view.Has(at, 2 * (valid + 1))) return false;
    // The last frame of a run blends towards the first value of the next run, unless the run
    // stores more values than it has frames. It matters only if that last frame is itself played,
    // so a stream may end right after its final run when the clip stops earlier.
    const bool readsFollowing = runStart + total - 1 <= lastFrame && valid <= total;
    if (readsFollowing && !view.Has(next, 4)) return false;
    // The run reaches the last frame the clip decodes, so later bytes don't matter and may even
    // lie outside the file.
    if (runStart + total > lastFrame) return true;
    runStart += total;
    at = next;
  }
}

// Both table checks come before the loops, which read the records without testing their range
// again. The limits kMaxBones and kMaxBoneControllers are those of fixed arrays such as MdlModel's
// adjustments_.
bool CheckBones(const MdlFileRef& file, const MdlHeader& h, std::string* error) {
  if (!CheckTable(file, "bone", h.BoneCount(), h.BoneOffset(), kBoneSize, 0, kMaxBones, error))
    return false;
  if (!CheckTable(file, "bone controller", h.BoneControllerCount(), h.BoneControllerOffset(),
                  kBoneControllerSize, 0, kMaxBoneControllers, error))
    return false;
  for (int i = 0; i < h.BoneCount(); ++i) {
    MdlBone bone = BoneAt(file.view, h, i);
    const int parent = bone.Parent();
    // A parent must have a lower index than its child, with -1 for none. Bone 0 can therefore only
    // have -1, a cycle is impossible, and one pass in index order meets each parent before its
    // children.
    if (parent != -1 && (parent < 0 || parent >= i)) {
      return Fail(error, file,
                  Fmt("bone %d has parent %d, which does not come before it", i, parent));
    }
    for (int c = 0; c < 6; ++c) {
      const int controller = bone.Controller(c);
      // The channel holds an index into the controller table, with -1 for no controller. It is not
      // the controller's Number(), which is tested separately below.
      if (controller != -1 && (controller < 0 || controller >= h.BoneControllerCount())) {
        return Fail(error, file,
                    Fmt("bone %d channel %d names bone controller %d of %d", i, c, controller,
                        h.BoneControllerCount()));
      }
      if (!Finite(bone.Value(c)) || !Finite(bone.Scale(c))) {
        return Fail(error, file,
                    Fmt("bone %d channel %d has a value or scale that is not a number", i, c));
      }
    }
  }
  for (int j = 0; j < h.BoneControllerCount(); ++j) {
    MdlBoneController controller = BoneControllerAt(file.view, h, j);
    if (controller.Number() < 0) {
      return Fail(error, file,
                  Fmt("bone controller %d has the negative number %d", j, controller.Number()));
    }
    if (!Finite(controller.Start()) || !Finite(controller.End())) {
      return Fail(error, file, Fmt("bone controller %d has a range that is not a number", j));
    }
  }
  return true;
}

bool CheckSequences(const MdlFileRef& main, const MdlHeader& h,
                    const std::array<MdlFileRef, kMaxSequenceGroups>& groups, std::string* error) {
  // At least one sequence is required, unlike bones and body parts, whose tables may be empty.
  if (!CheckTable(main, "sequence", h.SequenceCount(), h.SequenceOffset(), kSequenceSize, 1,
                  1 << 20, error))
    return false;
  const int groupCount = h.SequenceGroupCount();
  // The upper limit keeps the later groups[group] access inside the array, because a sequence's
  // group must be below this count.
  if (groupCount < 0 || groupCount > kMaxSequenceGroups) {
    return Fail(error, main,
                Fmt("sequence group count %d is outside 0-%d", groupCount, kMaxSequenceGroups));
  }
  const std::int64_t bones = h.BoneCount();
  for (int s = 0; s < h.SequenceCount(); ++s) {
    MdlSequence seq = SequenceAt(main.view, h, s);
    const std::string name = seq.Name();
    const char* label = name.c_str();
    if (!Finite(seq.Fps()) || seq.Fps() < 0) {
      return Fail(error, main,
                  Fmt("sequence %d (%s) has frames per second %g", s, label, seq.Fps()));
    }
    // Only the low three motion bits make the motion bone matter. With all three clear, the field
    // may hold any number.
    if ((seq.MotionBits() & 7) != 0 && (seq.MotionBone() < 0 || seq.MotionBone() >= bones)) {
      return Fail(error, main,
                  Fmt("sequence %d (%s) has motion bone %d of %lld", s, label, seq.MotionBone(),
                      static_cast<long long>(bones)));
    }
    const int group = seq.Group();
    const MdlFileRef* file = &main;
    std::int64_t base = 0;
    // Group 0 keeps its records in the main file, shifted by a base that is read from the group
    // table, so that table must be in range before GroupZeroDataOffset is called. Other groups
    // have a file of their own and their offsets count from its start, which leaves base at 0.
    if (group == 0) {
      if (!main.view.Has(h.SequenceGroupOffset(), kSequenceGroupSize)) {
        return Fail(error, main,
                    Fmt("the sequence group table at offset %d lies outside the file",
                        h.SequenceGroupOffset()));
      }
      base = h.GroupZeroDataOffset();
    } else {
      if (group < 0 || group >= groupCount) {
        return Fail(
            error, main,
            Fmt("sequence %d (%s) is in sequence group %d of %d", s, label, group, groupCount));
      }
      file = &groups[group];
    }
    // Records are laid out set by set with one per bone in each set. With 3 bones, bone 2 of set 1
    // is record 1 * 3 + 2 = 5. The whole block is checked at once, so the loops below can read the
    // channel offsets directly.
    const std::int64_t records = base + seq.AnimOffset();
    const std::int64_t sets = seq.SetsRead();
    if (!file->view.Has(records, sets * bones * kAnimRecordSize)) {
      return Fail(error, *file,
                  Fmt("the animation records of sequence %d (%s) at offset %lld lie outside "
                      "the file (%lld bytes)",
                      s, label, static_cast<long long>(records),
                      static_cast<long long>(file->view.Size())));
    }
    // One less than the last index for clips of two or more frames, because decoding also looks at
    // the frame after. A 30-frame clip decodes from frames 0-28, and a clip of one frame from
    // frame 0.
    const int lastFrame = LastDecodedFrame(seq.FrameCount());
    for (std::int64_t set = 0; set < sets; ++set) {
      for (std::int64_t b = 0; b < bones; ++b) {
        const std::int64_t record = records + (set * bones + b) * kAnimRecordSize;
        for (int c = 0; c < 6; ++c) {
          const int offset = file->view.U16(record + 2 * c);
          // A zero offset marks a channel without a stream. Others count from the start of this
          // bone's record, not from the start of the table or the file.
          if (offset != 0 && !StreamWalkable(file->view, record + offset, lastFrame)) {
            return Fail(error, *file,
                        Fmt("the value stream of sequence %d (%s), blend %lld, bone %lld, "
                            "channel %d runs out of the file before frame %d",
                            s, label, static_cast<long long>(set), static_cast<long long>(b), c,
                            lastFrame + 1));
          }
        }
      }
    }
  }
  return true;
}

// Follows a mesh the way DrawSubmodel does: skin reference to skin entry to texture record in the
// texture file, then the triangle commands in the main file. Triangles are added to *triangles,
// which the caller carries across the meshes of a submodel; a mesh with a hidden texture adds
// none.
bool CheckMesh(const MdlFileRef& main, const MdlFileRef& textures, const MdlSubmodel& sub,
               const MdlMesh& mesh, const char* where, int* triangles, std::string* error) {
  MdlHeader th{textures.view};
  const int ref = mesh.SkinRef();
  if (ref < 0 || ref >= th.SkinRefCount() || th.SkinRowCount() < 1) {
    return Fail(error, main,
                Fmt("%s uses skin reference %d; the skin table has %d references in %d rows", where,
                    ref, th.SkinRefCount(), th.SkinRowCount()));
  }
  // Only one row of 16-bit entries has to fit, because SkinEntry is asked for a reference alone,
  // both here and when drawing.
  if (!textures.view.Has(th.SkinOffset(), 2 * std::int64_t{th.SkinRefCount()})) {
    return Fail(error, textures,
                Fmt("the skin table at offset %d lies outside the file", th.SkinOffset()));
  }
  const int texture = th.SkinEntry(ref);
  if (texture < 0 || texture >= th.TextureCount()) {
    return Fail(error, textures,
                Fmt("skin reference %d names texture %d of %d", ref, texture, th.TextureCount()));
  }
  MdlTexture record = TextureAt(textures.view, th, texture);
  // CheckTextureTable accepts a table offset of 0 without a range test, so the record is tested
  // here before its flags are read.
  if (!textures.view.Has(record.at, kTextureSize)) {
    return Fail(error, textures, Fmt("texture record %d lies outside the file", texture));
  }
  if (record.Flags() & kTextureHidden) return true;  // its commands are never read
  std::int64_t at = mesh.CommandOffset();
  for (;;) {
    if (!main.view.Has(at, 2)) {
      return Fail(error, main, Fmt("the triangle commands of %s run out of the file", where));
    }
    const int n = main.view.I16(at);
    if (n == 0) break;
    // The sign only tells a fan (negative) from a strip, and the magnitude is the vertex count. n
    // is an int, so even -32768 has a valid absolute value.
    const int count = std::abs(n);
    if (count > kMaxCommandVertices) {
      return Fail(error, main,
                  Fmt("a triangle command of %s has %d vertices, over the limit of %d", where,
                      count, kMaxCommandVertices));
    }
    if (!main.view.Has(at + 2, count * kCommandVertexSize)) {
      return Fail(error, main, Fmt("the triangle commands of %s run out of the file", where));
    }
    for (int v = 0; v < count; ++v) {
      const std::int64_t entry = at + 2 + v * kCommandVertexSize;
      const int vertex = main.view.I16(entry);
      const int normal = main.view.I16(entry + 2);
      // Both indices are held against the submodel's own counts, since they pick from the skinned
      // vertices and lit greys of that submodel.
      if (vertex < 0 || vertex >= sub.VertexCount()) {
        return Fail(error, main,
                    Fmt("a triangle command of %s names vertex %d of %d", where, vertex,
                        sub.VertexCount()));
      }
      if (normal < 0 || normal >= sub.NormalCount()) {
        return Fail(error, main,
                    Fmt("a triangle command of %s names normal %d of %d", where, normal,
                        sub.NormalCount()));
      }
    }
    // A strip or fan of n vertices yields n - 2 triangles, the number AppendTriangles writes: 5
    // vertices give 3. One or two vertices are allowed and give none, and without the test they
    // would lower the total.
    if (count >= 3) *triangles += count - 2;
    at += 2 + count * kCommandVertexSize;
  }
  return true;
}

// Vertices and normals share one layout: a byte per point naming its bone, and a separate table of
// three floats per point. The caller must have bounded count already, so that count * kPointSize
// stays small.
bool CheckPoints(const MdlFileRef& main, const char* what, int count, std::int64_t bonesAt,
                 std::int64_t pointsAt, int boneCount, const char* where, std::string* error) {
  if (count > 0 &&
      (!main.view.Has(bonesAt, count) || !main.view.Has(pointsAt, count * kPointSize))) {
    return Fail(error, main, Fmt("the %s tables of %s lie outside the file", what, where));
  }
  for (int i = 0; i < count; ++i) {
    // The byte later picks a bone transform or a bone light, so a model without bones can't have
    // any vertices or normals.
    if (main.view.U8(bonesAt + i) >= boneCount) {
      return Fail(error, main,
                  Fmt("%s %d of %s is on bone %d of %d", what, i, where, main.view.U8(bonesAt + i),
                      boneCount));
    }
    for (int c = 0; c < 3; ++c) {
      if (!Finite(main.view.F32(pointsAt + i * kPointSize + c * 4))) {
        return Fail(error, main, Fmt("%s %d of %s is not a number", what, i, where));
      }
    }
  }
  return true;
}

bool CheckBodyParts(const MdlFileRef& main, const MdlFileRef& textures, const MdlHeader& h,
                    std::string* error) {
  if (!CheckTable(main, "body part", h.BodyPartCount(), h.BodyPartOffset(), kBodyPartSize, 0,
                  1 << 20, error))
    return false;
  for (int b = 0; b < h.BodyPartCount(); ++b) {
    MdlBodyPart part = BodyPartAt(main.view, h, b);
    // DrawModel divides the body number by the base and takes the remainder by the submodel count,
    // so neither may be zero.
    if (part.Base() < 1) return Fail(error, main, Fmt("body group %d has base %d", b, part.Base()));
    if (!CheckTable(main, Fmt("body group %d submodel", b).c_str(), part.SubmodelCount(),
                    part.SubmodelOffset(), kSubmodelSize, 1, 1 << 20, error))
      return false;
    for (int s = 0; s < part.SubmodelCount(); ++s) {
      MdlSubmodel sub = SubmodelAt(part, s);
      const std::string where = Fmt("submodel %d of body group %d", s, b);
      if (sub.VertexCount() < 0 || sub.VertexCount() > kMaxSubmodelVertices) {
        return Fail(error, main,
                    Fmt("%s has %d vertices, outside 0-%d", where.c_str(), sub.VertexCount(),
                        kMaxSubmodelVertices));
      }
      if (sub.NormalCount() < 0 || sub.NormalCount() > kMaxSubmodelNormals) {
        return Fail(error, main,
                    Fmt("%s has %d normals, outside 0-%d", where.c_str(), sub.NormalCount(),
                        kMaxSubmodelNormals));
      }
      if (!CheckPoints(main, "vertex", sub.VertexCount(), sub.VertexBoneOffset(),
                       sub.VertexOffset(), h.BoneCount(), where.c_str(), error))
        return false;
      if (!CheckPoints(main, "normal", sub.NormalCount(), sub.NormalBoneOffset(),
                       sub.NormalOffset(), h.BoneCount(), where.c_str(), error))
        return false;
      if (!CheckTable(main, Fmt("%s mesh", where.c_str()).c_str(), sub.MeshCount(),
                      sub.MeshOffset(), kMeshSize, 0, 1 << 20, error))
        return false;
      // Lighting hands out the submodel's normal table to its meshes one after another, so their
      // counts together must not exceed it. The 64-bit sum can't overflow for 1 << 20 meshes.
      std::int64_t normals = 0;
      int triangles = 0;
      for (int m = 0; m < sub.MeshCount(); ++m) {
        MdlMesh mesh = MeshAt(sub, m);
        const std::string meshWhere = Fmt("mesh %d of %s", m, where.c_str());
        if (mesh.NormalCount() < 0) {
          return Fail(error, main, Fmt("%s has %d normals", meshWhere.c_str(), mesh.NormalCount()));
        }
        normals += mesh.NormalCount();
        if (!CheckMesh(main, textures, sub, mesh, meshWhere.c_str(), &triangles, error))
          return false;
        // Tested after each mesh because all meshes of a submodel share one vertex buffer, each
        // appending behind the one before.
        if (triangles > kMaxSubmodelTriangles) {
          return Fail(error, main,
                      Fmt("%s has more than %d triangles", where.c_str(), kMaxSubmodelTriangles));
        }
      }
      if (normals > sub.NormalCount()) {
        return Fail(error, main,
                    Fmt("the meshes of %s claim %lld normals; it has %d", where.c_str(),
                        static_cast<long long>(normals), sub.NormalCount()));
      }
    }
  }
  return true;
}

}  // namespace

bool CheckTextureTable(const MdlFileRef& file, std::string* error) {
  if (!CheckHeaderSize(file, error)) return false;
  MdlHeader h{file.view};
  // With no table offset there is nothing to range-check, and only a negative count is refused.
  if (h.TextureOffset() == 0) {
    return h.TextureCount() < 0 ? Fail(error, file, "texture count is negative") : true;
  }
  return CheckTable(file, "texture", h.TextureCount(), h.TextureOffset(), kTextureSize, 0, 1 << 20,
                    error);
}

bool CheckModel(const MdlFileRef& main, const MdlFileRef& textures,
                const std::array<MdlFileRef, kMaxSequenceGroups>& groups, std::string* error) {
  // Both headers must be complete before any MdlHeader field is read. The two references may name
  // the same file, which is then simply tested twice.
  if (!CheckHeaderSize(main, error) || !CheckHeaderSize(textures, error)) return false;
  MdlHeader h{main.view};
  return CheckBones(main, h, error) && CheckSequences(main, h, groups, error) &&
         CheckBodyParts(main, textures, h, error);
}

}  // namespace kv
