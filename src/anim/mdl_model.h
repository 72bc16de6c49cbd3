// A drawn instance of an animated model: placement, clip playback and drawing.
//
// An instance borrows the file images of one MdlCache entry and adds its own
// placement frame, scale, animation state (clip, play position, clip queue,
// controllers, blends, body number) and system-memory vertex buffer. Its
// owner calls StepAnimation, then UpdateModel, once per frame, and DrawModel
// to draw it. Decoding and skinning work in one ModelDrawScratch that the
// scene owns and lends to every draw in turn; nothing is allocated per frame
// except by the clip queue. Single-threaded.
// Depends on mdl_cache.h, model_scratch.h, math/transform.h, platform/device.h.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "anim/mdl_cache.h"
#include "anim/mdl_layout.h"
#include "anim/model_scratch.h"
#include "math/transform.h"
#include "math/vec3.h"
#include "platform/d3d_types.h"

namespace kv {

class CurrentTextureName;
class Device;
class TextureCache;
class VertexBuffer;

// What creating and attaching need; the scene owns all of it and lends it.
struct ModelContext {
  MdlCache& cache;
  TextureCache& modelTextures;
  Device* device;  // vertex buffers are created on it; may be null (then never drawn)
};

class MdlModel {
 public:
  static constexpr std::uint32_t kVertexBufferBytes = 144000;  // 6000 vertices: 2000 triangles

  // A new instance showing model `name` placed at (x, y, z), playing "idle".
  MdlModel(const ModelContext& context, const std::string& name, float x, float y, float z);
  ~MdlModel();
  MdlModel(const MdlModel&) = delete;
  MdlModel& operator=(const MdlModel&) = delete;

  // ---- Model ----
  // Finds or loads `name` in the cache and borrows it; resets the animation state.
  void AttachModel(const ModelContext& context, const std::string& name);
  const MdlData& Data() const { return *data_; }

  // ---- Clips ----
  // Index of the first clip named exactly `name`, or ClipCount() when there is none.
  int FindClip(const std::string& name) const;
  // Switches to the clip at once (frame 0, wrapped cleared); unknown names change nothing.
  void PlayClip(const std::string& name);
  // Appends a known clip to the queue that takes over when the current clip loops.
  void QueueClip(const std::string& name);
  void ClearClipQueue() { queue_.clear(); }
  std::size_t ClipQueueLength() const { return queue_.size(); }
  int ClipCount() const;

  // ---- Per frame ----
  void StepAnimation(float dt);
  void UpdateModel(float dt);

  // ---- Settings ----
  // Map a value in the file's units to the stored byte; return what that byte stands for.
  float SetControllerValue(int controller, float value);  // 0-3, and 4
  float SetBlendValue(int axis, float value);             // 0-1, current clip's axes
  // Chooses submodel `choice` of body part `part`; -1 for an unknown part.
  int SelectSubmodel(int part, int choice);

  // ---- Decoding and drawing ----
  // Fills work.transforms with the bone transforms of the current clip and position.
  void ComputeBoneTransforms(BoneWork& work);
  // Draws the instance with its world transform, then sets the world back to identity
  // (a model without body parts sets the world and draws nothing).
  // `modelTextures` is the pool the model's texture names were registered in.
  void DrawModel(Device* device, const TextureCache& modelTextures,
                 CurrentTextureName& currentTexture, ModelDrawScratch& scratch);
  // The matrix DrawModel sets as the world transform.
  Matrix WorldMatrix() const;

  // ---- State ----
  const std::string& ClipName() const { return clipName_; }
  int SequenceIndex() const { return sequence_; }
  float Frame() const { return frame_; }
  float PreviousFrame() const { return previousFrame_; }
  int FrameCount() const;  // of the current clip
  bool Wrapped() const { return wrapped_; }
  int BodyNumber() const { return body_; }
  std::uint8_t ControllerByte(int i) const { return controllers_[i]; }
  std::uint8_t BlendByte(int i) const { return blends_[i]; }
  std::uint8_t MouthByte() const { return mouth_; }

  Transform& Placement() { return placement_; }
  const Transform& Placement() const { return placement_; }
  Vec3 Scale() const { return scale_; }
  void SetScale(Vec3 scale) { scale_ = scale; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  bool HasVertexBuffer() const { return vertexBuffer_ != nullptr; }

 private:
  MdlSequence CurrentSequence() const;
  void DecodeSet(const ByteView& file, std::int64_t records, const MdlSequence& seq,
                 Vec3* positions, Quat* rotations);
  void ComputeControllerAdjustments();
  void DrawSubmodel(Device* device, const TextureCache& modelTextures,
                    CurrentTextureName& currentTexture, ModelDrawScratch& scratch,
                    const MdlSubmodel& sub);

  const MdlData* data_ = nullptr;  // borrowed from the cache
  int sequence_ = 0;
  float frame_ = 0.0f;
  float previousFrame_ = 0.0f;
  bool wrapped_ = false;
  int body_ = 0;
  std::uint8_t controllers_[4] = {};
  std::uint8_t blends_[2] = {};
  std::uint8_t mouth_ = 0;  // controller 4, 0-64
  float adjustments_[kMaxBoneControllers] = {};
  std::string clipName_;
  std::deque<std::string> queue_;
  Transform placement_;
  Vec3 scale_{1.0f, 1.0f, 1.0f};
  bool visible_ = false;
  std::unique_ptr<VertexBuffer> vertexBuffer_;
};

}  // namespace kv
