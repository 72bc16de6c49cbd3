// The byte layout of .mdl model files, described once: record sizes, field offsets,
// and small typed views over a ByteView that read through them.
//
// The readers (mdl_data, mdl_validate, playback and drawing), the asset generator's
// writer (tools/assetgen/mdl_writer.cpp) and the tests' fixture writer all take the
// layout from here. Fields the system ignores are not named, except the few a writer
// puts in for the format's identity. Views only read: whether offsets and counts make
// sense is the validator's business (mdl_validate.h). Table offsets are from the
// start of the file the record lives in.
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

// ---- Record sizes ----------------------------------------------------------------
// The header record is 244 bytes, as the format's own files write it (their first
// table starts at byte 244); its last 32 bytes hold counts and offsets of tables the
// system has no use for, so a reader needs only the first 212 (kHeaderReadSize: the
// end of the body-part offset, the last field read). Writers lay out all 244, zeros
// where the system reads nothing; the validator asks a file for 212.
constexpr std::int64_t kHeaderSize = 244;
constexpr std::int64_t kHeaderReadSize = 212;
// A sequence-group file starts with a header of its own (identity, name and length,
// 76 bytes in the format's files) that nothing reads: offsets into the file come from
// the main file, so a writer may put less (the asset generator writes an 8-byte tag).
constexpr std::int64_t kGroupFileHeaderSize = 76;
constexpr std::int64_t kBoneSize = 112;
constexpr std::int64_t kBoneControllerSize = 24;
constexpr std::int64_t kSequenceSize = 176;
constexpr std::int64_t kSequenceGroupSize = 104;  // only the first record is read, to byte 104
constexpr std::int64_t kTextureSize = 80;
constexpr std::int64_t kBodyPartSize = 76;
constexpr std::int64_t kSubmodelSize = 112;
constexpr std::int64_t kMeshSize = 20;
constexpr std::int64_t kAnimRecordSize = 12;    // one per bone per blend set: six u16 offsets
constexpr std::int64_t kCommandVertexSize = 8;  // vertex, normal, s, t: four i16
constexpr std::int64_t kPointSize = 12;         // a vertex or normal: three floats
constexpr int kMaxRunFrames = 255;              // a value run's frame count is one byte

// ---- Field offsets, record by record (bytes from the start of the record) ----------
// Fields marked "written" are put there by writers (the format's identity) and never read.
namespace mdl {

namespace header {
constexpr std::int64_t kIdent = 0;    // written: four characters
constexpr std::int64_t kVersion = 4;  // written
constexpr std::int64_t kName = 8;     // written: 64 characters
constexpr std::int64_t kLength = 72;  // written: the file's size in bytes
constexpr std::int64_t kBoneCount = 140;
constexpr std::int64_t kBoneOffset = 144;
constexpr std::int64_t kBoneControllerCount = 148;
constexpr std::int64_t kBoneControllerOffset = 152;
constexpr std::int64_t kSequenceCount = 164;
constexpr std::int64_t kSequenceOffset = 168;
constexpr std::int64_t kSequenceGroupCount = 172;
constexpr std::int64_t kSequenceGroupOffset = 176;
constexpr std::int64_t kTextureCount = 180;
constexpr std::int64_t kTextureOffset = 184;
constexpr std::int64_t kSkinRefCount = 192;
constexpr std::int64_t kSkinRowCount = 196;
constexpr std::int64_t kSkinOffset = 200;
constexpr std::int64_t kBodyPartCount = 204;
constexpr std::int64_t kBodyPartOffset = 208;
}  // namespace header

namespace bone {                   // channels: position X, Y, Z, then rotation about X, Y, Z
constexpr std::int64_t kName = 0;  // written: 32 characters
constexpr std::int64_t kParent = 32;
constexpr std::int64_t kController = 40;  // six i32, -1 for none
constexpr std::int64_t kValue = 64;       // six floats
constexpr std::int64_t kScale = 88;       // six floats
}  // namespace bone

namespace controller {
constexpr std::int64_t kType = 4;
constexpr std::int64_t kStart = 8;
constexpr std::int64_t kEnd = 12;
constexpr std::int64_t kNumber = 20;
}  // namespace controller

namespace sequence {
constexpr std::int64_t kName = 0;  // 32 characters
constexpr std::int64_t kFps = 32;
constexpr std::int64_t kFrameCount = 56;
constexpr std::int64_t kMotionBits = 68;
constexpr std::int64_t kMotionBone = 72;
constexpr std::int64_t kBlendCount = 120;
constexpr std::int64_t kAnimOffset = 124;
constexpr std::int64_t kBlendType = 128;   // two i32, one per blend axis
constexpr std::int64_t kBlendStart = 136;  // two floats
constexpr std::int64_t kBlendEnd = 144;    // two floats
constexpr std::int64_t kGroup = 156;
}  // namespace sequence

namespace group {
constexpr std::int64_t kLabel = 0;         // written: 32 characters
constexpr std::int64_t kFileName = 32;     // written: 64 characters
constexpr std::int64_t kDataOffset = 100;  // record 0: where group 0's data lies in the main file
}  // namespace group

namespace texture {
constexpr std::int64_t kName = 0;  // 64 characters
constexpr std::int64_t kFlags = 64;
constexpr std::int64_t kWidth = 68;
constexpr std::int64_t kHeight = 72;
}  // namespace texture

namespace body_part {
constexpr std::int64_t kName = 0;  // written: 64 characters
constexpr std::int64_t kSubmodelCount = 64;
constexpr std::int64_t kBase = 68;
constexpr std::int64_t kSubmodelOffset = 72;
}  // namespace body_part

namespace submodel {
constexpr std::int64_t kName = 0;  // written: 64 characters
constexpr std::int64_t kMeshCount = 72;
constexpr std::int64_t kMeshOffset = 76;
constexpr std::int64_t kVertexCount = 80;
constexpr std::int64_t kVertexBoneOffset = 84;
constexpr std::int64_t kVertexOffset = 88;
constexpr std::int64_t kNormalCount = 92;
constexpr std::int64_t kNormalBoneOffset = 96;
constexpr std::int64_t kNormalOffset = 100;
}  // namespace submodel

namespace mesh {
constexpr std::int64_t kTriangleCount = 0;
constexpr std::int64_t kCommandOffset = 4;
constexpr std::int64_t kSkinRef = 8;
constexpr std::int64_t kNormalCount = 12;
}  // namespace mesh

}  // namespace mdl

// Texture flags.
constexpr std::int32_t kTextureFlatShade = 1;
constexpr std::int32_t kTextureHidden = 2;

// Bone-controller, blend and motion type bits: one axis each, and the wrap flag.
constexpr std::int32_t kTypeX = 1, kTypeY = 2, kTypeZ = 4;
constexpr std::int32_t kTypeXRotation = 8, kTypeYRotation = 16, kTypeZRotation = 32;
constexpr std::int32_t kTypeTranslation = kTypeX | kTypeY | kTypeZ;
constexpr std::int32_t kTypeRotation = kTypeXRotation | kTypeYRotation | kTypeZRotation;
constexpr std::int32_t kTypeWrap = 0x8000;
constexpr std::int32_t kTypeBits = 0x7fff;  // a type without its wrap flag

struct MdlHeader {
  ByteView f;
  std::int32_t BoneCount() const { return f.I32(mdl::header::kBoneCount); }
  std::int32_t BoneOffset() const { return f.I32(mdl::header::kBoneOffset); }
  std::int32_t BoneControllerCount() const { return f.I32(mdl::header::kBoneControllerCount); }
  std::int32_t BoneControllerOffset() const { return f.I32(mdl::header::kBoneControllerOffset); }
  std::int32_t SequenceCount() const { return f.I32(mdl::header::kSequenceCount); }
  std::int32_t SequenceOffset() const { return f.I32(mdl::header::kSequenceOffset); }
  std::int32_t SequenceGroupCount() const { return f.I32(mdl::header::kSequenceGroupCount); }
  std::int32_t SequenceGroupOffset() const { return f.I32(mdl::header::kSequenceGroupOffset); }
  std::int32_t TextureCount() const { return f.I32(mdl::header::kTextureCount); }
  std::int32_t TextureOffset() const { return f.I32(mdl::header::kTextureOffset); }
  std::int32_t SkinRefCount() const { return f.I32(mdl::header::kSkinRefCount); }
  std::int32_t SkinRowCount() const { return f.I32(mdl::header::kSkinRowCount); }
  std::int32_t SkinOffset() const { return f.I32(mdl::header::kSkinOffset); }
  std::int32_t BodyPartCount() const { return f.I32(mdl::header::kBodyPartCount); }
  std::int32_t BodyPartOffset() const { return f.I32(mdl::header::kBodyPartOffset); }
  // The group-0 animation base: byte 100 of the first sequence-group record.
  std::int32_t GroupZeroDataOffset() const {
    return f.I32(std::int64_t{SequenceGroupOffset()} + mdl::group::kDataOffset);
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
  std::int32_t Parent() const { return f.I32(at + mdl::bone::kParent); }
  std::int32_t Controller(int channel) const {
    return f.I32(at + mdl::bone::kController + 4 * channel);
  }
  float Value(int channel) const { return f.F32(at + mdl::bone::kValue + 4 * channel); }
  float Scale(int channel) const { return f.F32(at + mdl::bone::kScale + 4 * channel); }
};

struct MdlBoneController {
  ByteView f;
  std::int64_t at;
  std::int32_t Type() const { return f.I32(at + mdl::controller::kType); }
  float Start() const { return f.F32(at + mdl::controller::kStart); }
  float End() const { return f.F32(at + mdl::controller::kEnd); }
  std::int32_t Number() const { return f.I32(at + mdl::controller::kNumber); }
};

struct MdlSequence {
  ByteView f;
  std::int64_t at;
  std::string Name() const { return f.Text(at + mdl::sequence::kName, 32); }
  float Fps() const { return f.F32(at + mdl::sequence::kFps); }
  std::int32_t FrameCount() const { return f.I32(at + mdl::sequence::kFrameCount); }
  std::int32_t MotionBits() const { return f.I32(at + mdl::sequence::kMotionBits); }
  std::int32_t MotionBone() const { return f.I32(at + mdl::sequence::kMotionBone); }
  std::int32_t BlendCount() const { return f.I32(at + mdl::sequence::kBlendCount); }
  std::int32_t AnimOffset() const { return f.I32(at + mdl::sequence::kAnimOffset); }
  std::int32_t BlendType(int axis) const {
    return f.I32(at + mdl::sequence::kBlendType + 4 * axis);
  }
  float BlendStart(int axis) const { return f.F32(at + mdl::sequence::kBlendStart + 4 * axis); }
  float BlendEnd(int axis) const { return f.F32(at + mdl::sequence::kBlendEnd + 4 * axis); }
  std::int32_t Group() const { return f.I32(at + mdl::sequence::kGroup); }
  // Blend sets the decoder reads: 4 for four blends, 2 for two or three, else 1.
  int SetsRead() const {
    std::int32_t n = BlendCount();
    return n == 4 ? 4 : (n > 1 ? 2 : 1);
  }
};

struct MdlTexture {
  ByteView f;
  std::int64_t at;
  std::string Name() const { return f.Text(at + mdl::texture::kName, 64); }
  std::int32_t Flags() const { return f.I32(at + mdl::texture::kFlags); }
  std::int32_t Width() const { return f.I32(at + mdl::texture::kWidth); }
  std::int32_t Height() const { return f.I32(at + mdl::texture::kHeight); }
};

struct MdlBodyPart {
  ByteView f;
  std::int64_t at;
  std::int32_t SubmodelCount() const { return f.I32(at + mdl::body_part::kSubmodelCount); }
  std::int32_t Base() const { return f.I32(at + mdl::body_part::kBase); }
  std::int32_t SubmodelOffset() const { return f.I32(at + mdl::body_part::kSubmodelOffset); }
};

struct MdlSubmodel {
  ByteView f;
  std::int64_t at;
  std::int32_t MeshCount() const { return f.I32(at + mdl::submodel::kMeshCount); }
  std::int32_t MeshOffset() const { return f.I32(at + mdl::submodel::kMeshOffset); }
  std::int32_t VertexCount() const { return f.I32(at + mdl::submodel::kVertexCount); }
  std::int32_t VertexBoneOffset() const { return f.I32(at + mdl::submodel::kVertexBoneOffset); }
  std::int32_t VertexOffset() const { return f.I32(at + mdl::submodel::kVertexOffset); }
  std::int32_t NormalCount() const { return f.I32(at + mdl::submodel::kNormalCount); }
  std::int32_t NormalBoneOffset() const { return f.I32(at + mdl::submodel::kNormalBoneOffset); }
  std::int32_t NormalOffset() const { return f.I32(at + mdl::submodel::kNormalOffset); }
};

struct MdlMesh {
  ByteView f;
  std::int64_t at;
  std::int32_t TriangleCount() const { return f.I32(at + mdl::mesh::kTriangleCount); }
  std::int32_t CommandOffset() const { return f.I32(at + mdl::mesh::kCommandOffset); }
  std::int32_t SkinRef() const { return f.I32(at + mdl::mesh::kSkinRef); }
  std::int32_t NormalCount() const { return f.I32(at + mdl::mesh::kNormalCount); }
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
