// The byte layout of .mdl model files, as small typed views over a ByteView.
//
// Each view names the fields the system reads at their byte offsets; fields
// the system ignores are not given names. Views only read: whether offsets and
// counts make sense is the validator's business (mdl_validate.h). All offsets
// are from the start of the file the record lives in.
// Depends on byte_view.h.
#pragma once

#include <cstdint>
#include <string>

#include "anim/byte_view.h"

namespace kv {

// Limits of the data model: fixed work storage is sized by these.
constexpr int kMaxBones = 128;
constexpr int kMaxSubmodelVertices = 2048;
constexpr int kMaxSubmodelNormals = 2048;
constexpr int kMaxSequenceGroups = 32;
constexpr int kMaxBoneControllers = 8;  // records per model; numbers 0-3 plus 4
constexpr int kMaxSubmodelTriangles = 2000;
constexpr int kMaxCommandVertices = 10000;
constexpr int kMaxCachedModels = 100;

constexpr std::int64_t kHeaderSize = 212;
constexpr std::int64_t kBoneSize = 112;
constexpr std::int64_t kBoneControllerSize = 24;
constexpr std::int64_t kSequenceSize = 176;
constexpr std::int64_t kSequenceGroupSize = 104;  // only the first record is read, to byte 104
constexpr std::int64_t kTextureSize = 80;
constexpr std::int64_t kBodyPartSize = 76;
constexpr std::int64_t kSubmodelSize = 112;
constexpr std::int64_t kMeshSize = 20;
constexpr std::int64_t kAnimRecordSize = 12;  // one per bone per blend set
constexpr std::int64_t kCommandVertexSize = 8;

// Texture flags.
constexpr std::int32_t kTextureFlatShade = 1;
constexpr std::int32_t kTextureHidden = 2;

// Bone-controller and blend type bits.
constexpr std::int32_t kTypeTranslation = 1 | 2 | 4;
constexpr std::int32_t kTypeRotation = 8 | 16 | 32;
constexpr std::int32_t kTypeWrap = 0x8000;

struct MdlHeader {
  ByteView f;
  std::int32_t BoneCount() const { return f.I32(140); }
  std::int32_t BoneOffset() const { return f.I32(144); }
  std::int32_t BoneControllerCount() const { return f.I32(148); }
  std::int32_t BoneControllerOffset() const { return f.I32(152); }
  std::int32_t SequenceCount() const { return f.I32(164); }
  std::int32_t SequenceOffset() const { return f.I32(168); }
  std::int32_t SequenceGroupCount() const { return f.I32(172); }
  std::int32_t SequenceGroupOffset() const { return f.I32(176); }
  std::int32_t TextureCount() const { return f.I32(180); }
  std::int32_t TextureOffset() const { return f.I32(184); }
  std::int32_t SkinRefCount() const { return f.I32(192); }
  std::int32_t SkinRowCount() const { return f.I32(196); }
  std::int32_t SkinOffset() const { return f.I32(200); }
  std::int32_t BodyPartCount() const { return f.I32(204); }
  std::int32_t BodyPartOffset() const { return f.I32(208); }
  // The group-0 animation base: byte 100 of the first sequence-group record.
  std::int32_t GroupZeroDataOffset() const {
    return f.I32(std::int64_t{SequenceGroupOffset()} + 100);
  }
  // Texture index of skin row 0, column `ref`.
  std::int16_t SkinEntry(std::int32_t ref) const {
    return f.I16(std::int64_t{SkinOffset()} + 2 * std::int64_t{ref});
  }
};

// The six channels of a bone: position X, Y, Z, then rotation about X, Y, Z.
struct MdlBone {
  ByteView f;
  std::int64_t at;
  std::int32_t Parent() const { return f.I32(at + 32); }
  std::int32_t Controller(int channel) const { return f.I32(at + 40 + 4 * channel); }
  float Value(int channel) const { return f.F32(at + 64 + 4 * channel); }
  float Scale(int channel) const { return f.F32(at + 88 + 4 * channel); }
};

struct MdlBoneController {
  ByteView f;
  std::int64_t at;
  std::int32_t Type() const { return f.I32(at + 4); }
  float Start() const { return f.F32(at + 8); }
  float End() const { return f.F32(at + 12); }
  std::int32_t Number() const { return f.I32(at + 20); }
};

struct MdlSequence {
  ByteView f;
  std::int64_t at;
  std::string Name() const { return f.Text(at, 32); }
  float Fps() const { return f.F32(at + 32); }
  std::int32_t FrameCount() const { return f.I32(at + 56); }
  std::int32_t MotionBits() const { return f.I32(at + 68); }
  std::int32_t MotionBone() const { return f.I32(at + 72); }
  std::int32_t BlendCount() const { return f.I32(at + 120); }
  std::int32_t AnimOffset() const { return f.I32(at + 124); }
  std::int32_t BlendType(int axis) const { return f.I32(at + 128 + 4 * axis); }
  float BlendStart(int axis) const { return f.F32(at + 136 + 4 * axis); }
  float BlendEnd(int axis) const { return f.F32(at + 144 + 4 * axis); }
  std::int32_t Group() const { return f.I32(at + 156); }
  // Blend sets the decoder reads: 4 for four blends, 2 for two or three, else 1.
  int SetsRead() const {
    std::int32_t n = BlendCount();
    return n == 4 ? 4 : (n > 1 ? 2 : 1);
  }
};

struct MdlTexture {
  ByteView f;
  std::int64_t at;
  std::string Name() const { return f.Text(at, 64); }
  std::int32_t Flags() const { return f.I32(at + 64); }
  std::int32_t Width() const { return f.I32(at + 68); }
  std::int32_t Height() const { return f.I32(at + 72); }
};

struct MdlBodyPart {
  ByteView f;
  std::int64_t at;
  std::int32_t SubmodelCount() const { return f.I32(at + 64); }
  std::int32_t Base() const { return f.I32(at + 68); }
  std::int32_t SubmodelOffset() const { return f.I32(at + 72); }
};

struct MdlSubmodel {
  ByteView f;
  std::int64_t at;
  std::int32_t MeshCount() const { return f.I32(at + 72); }
  std::int32_t MeshOffset() const { return f.I32(at + 76); }
  std::int32_t VertexCount() const { return f.I32(at + 80); }
  std::int32_t VertexBoneOffset() const { return f.I32(at + 84); }
  std::int32_t VertexOffset() const { return f.I32(at + 88); }
  std::int32_t NormalCount() const { return f.I32(at + 92); }
  std::int32_t NormalBoneOffset() const { return f.I32(at + 96); }
  std::int32_t NormalOffset() const { return f.I32(at + 100); }
};

struct MdlMesh {
  ByteView f;
  std::int64_t at;
  std::int32_t TriangleCount() const { return f.I32(at); }
  std::int32_t CommandOffset() const { return f.I32(at + 4); }
  std::int32_t SkinRef() const { return f.I32(at + 8); }
  std::int32_t NormalCount() const { return f.I32(at + 12); }
};

// Table accessors: record i of a table at `offset`.
inline MdlBone BoneAt(const ByteView& f, const MdlHeader& h, std::int64_t i) {
  return {f, h.BoneOffset() + i * kBoneSize};
}
inline MdlBoneController BoneControllerAt(const ByteView& f, const MdlHeader& h, std::int64_t i) {
  return {f, h.BoneControllerOffset() + i * kBoneControllerSize};
}
inline MdlSequence SequenceAt(const ByteView& f, const MdlHeader& h, std::int64_t i) {
  return {f, h.SequenceOffset() + i * kSequenceSize};
}
inline MdlTexture TextureAt(const ByteView& f, const MdlHeader& h, std::int64_t i) {
  return {f, h.TextureOffset() + i * kTextureSize};
}
inline MdlBodyPart BodyPartAt(const ByteView& f, const MdlHeader& h, std::int64_t i) {
  return {f, h.BodyPartOffset() + i * kBodyPartSize};
}
inline MdlSubmodel SubmodelAt(const MdlBodyPart& part, std::int64_t i) {
  return {part.f, part.SubmodelOffset() + i * kSubmodelSize};
}
inline MdlMesh MeshAt(const MdlSubmodel& sub, std::int64_t i) {
  return {sub.f, sub.MeshOffset() + i * kMeshSize};
}

}  // namespace kv
