// Instances of animated models: creation, clip playback, settings and bone decoding.
// Drawing is in model_draw.cpp.
#include "anim/mdl_model.h"

#include <algorithm>
#include <cmath>

#include "anim/mdl_validate.h"
#include "assets/texture_cache.h"
#include "platform/device.h"

namespace kv {
namespace {

// Turns a model file's sequence data into bone matrices for one instance, and keeps that
// instance's clip, frame and pose settings. An instance attaches to cached file data first,
// because the other methods read through data_. StepAnimation advances frame_ and sets wrapped_,
// which UpdateModel then uses to move on to queued clips. The setters reduce values to small
// integers, and ComputeBoneTransforms reads these back when it decodes up to four blend sets,
// mixes them into set 0 and chains the bones to their parents.
constexpr float kPi = 3.14159265358979323846f;

// (value - start) * steps / (end - start), truncated toward zero and clamped to
// 0..steps. Clamping before the conversion keeps NaN and infinities defined.
int SettingFor(float value, float start, float end, int steps) {
  // Both differences change sign when the range runs downward, so start > end needs no case of its
  // own. For example 45 in 0..90 with 255 steps gives 127.5, stored as 127.
  const float x = (value - start) * static_cast<float>(steps) / (end - start);
  // Written as a negated test so that NaN, which 0/0 gives when value, start and end are equal,
  // also returns 0.
  if (!(x > 0.0f)) return 0;
  if (x >= static_cast<float>(steps)) return steps;
  return static_cast<int>(x);
}

// Brings a rotation setting into the range: a span of a full turn wraps the value into
// [0, 360] for controllers (`wrap`) and leaves it for blends; a shorter span moves it by
// a turn toward its midpoint.
float CorrectAngle(float value, float start, float end, bool wrap) {
  if (end < start) value = -value;
  if (end > start + 359.0f) {
    // Removes whole turns: 725 becomes 5, while exactly 360 stays 360.
    if (wrap && value > 360.0f) value -= 360.0f * std::trunc(value / 360.0f);
    // The added 1 lifts a value above zero even when it is less than a turn below: -30 gives
    // trunc(1.08) = 1 turn and becomes 330.
    if (wrap && value < 0.0f) value += 360.0f * std::trunc(-value / 360.0f + 1.0f);
  } else {
    // With a range of 0..90 the midpoint is 45, so 350 lies beyond 225 and becomes -10, which
    // SettingFor then clamps to the start. At most one turn is moved, so values several turns away
    // stay outside.
    const float mid = (start + end) * 0.5f;
    if (value > mid + 180.0f) value -= 360.0f;
    if (value < mid - 180.0f) value += 360.0f;
  }
  return value;
}

// The run of a value stream that holds frame `k`, with k made relative to the run.
struct Run {
  std::int64_t at = 0;  // header entry
  // valid counts the values stored after the header and total the frames the run covers. Frames
  // from valid up to total repeat the last stored value.
  int valid = 0, total = 0, k = 0;
  bool found = false;
};

// Skips runs until one covers frame k. With a first run of 2 values over 5 frames, frame 6 steps
// over 6 bytes and becomes frame 1 of the next run. The position grows by at least 2 bytes a turn,
// so even runs of zero frames cannot keep the loop going forever.
Run Walk(const ByteView& file, std::int64_t at, int k) {
  Run run;
  for (;;) {
    if (!file.Has(at, 2)) return run;  // only a file the loader would refuse gets here
    run.valid = file.U8(at);
    run.total = file.U8(at + 1);
    if (run.total > k) break;
    k -= run.total;
    // One 16-bit entry for the header plus one for each stored value; repeated frames take no
    // space.
    at += 2 * (run.valid + 1);
  }
  run.at = at;
  run.k = k;
  run.found = true;
  return run;
}

// The extra 2 bytes step over the run's header. The caller keeps i below run.valid.
inline float Stored(const ByteView& file, const Run& run, int i) {
  return file.I16(run.at + 2 + 2 * std::int64_t{i});
}
// First stored value of the following run.
inline float Following(const ByteView& file, const Run& run) {
  // The first term reaches the next run's header, and the last 2 bytes step over that header.
  return file.I16(run.at + 2 * std::int64_t{run.valid + 1} + 2);
}

// Mixes pose b into pose a in place, so the result is found in the first pair of arrays. A weight
// of 0 keeps the positions of a, and 1 takes those of b.
void Blend(Vec3* pa, Quat* qa, const Vec3* pb, Quat* qb, int bones, float w) {
  if (w < 0.0f) w = 0.0f;
  if (w > 1.0f) w = 1.0f;
  for (int b = 0; b < bones; ++b) {
    SlerpQuat(qa[b], qb[b], w, qa[b]);
    pa[b] = pa[b] * (1.0f - w) + pb[b] * w;
  }
}

}  // namespace

MdlModel::MdlModel(const ModelContext& context, const std::string& name, float x, float y,
                   float z) {
  // Must come first: the setters and PlayClip below read the model through data_.
  AttachModel(context, name);
  placement_.position = Vec3(x, y, z);
  // Zero here is a value in the controller's own units, not a raw setting: in a range of -90..90
  // it is stored as 127, near the middle.
  for (int i = 0; i < 4; ++i) SetControllerValue(i, 0.0f);
  SetControllerValue(4, 0.0f);
  queue_.clear();
  // A model without this clip stays on sequence 0, as AttachModel left it.
  PlayClip("idle");
  scale_ = Vec3(1.0f, 1.0f, 1.0f);
  // Without a device, or when creation fails, the instance gets no vertex buffer here but can
  // still be animated.
  if (context.device != nullptr) {
    std::unique_ptr<VertexBuffer> buffer;
    if (context.device->CreateVertexBuffer(kVertexBufferBytes, 0, kModelVertexFormat,
                                           D3DPOOL_SYSTEMMEM, &buffer) >= 0) {
      vertexBuffer_ = std::move(buffer);
    }
  }
}

MdlModel::~MdlModel() = default;

void MdlModel::AttachModel(const ModelContext& context, const std::string& name) {
  // Keeps a pointer to the shared cache entry and owns nothing, so the entry must outlive this
  // instance.
  data_ = &context.cache.Attach(name, context.modelTextures, context.device);
  // A cache entry's animation fields are all zero.
  sequence_ = 0;
  frame_ = 0.0f;
  body_ = 0;
  for (auto& c : controllers_) c = 0;
  for (auto& b : blends_) b = 0;
  mouth_ = 0;
  for (auto& a : adjustments_) a = 0.0f;
  visible_ = true;
}

// ---- Clips ------------------------------------------------------------------------

int MdlModel::ClipCount() const {
  const std::int32_t n = MdlHeader{data_->Main()}.SequenceCount();
  return n > 0 ? n : 0;
}

// Returns the index of the first match, or ClipCount() when there is none; callers test for that
// value. The comparison is exact, including case.
int MdlModel::FindClip(const std::string& name) const {
  const ByteView file = data_->Main();
  MdlHeader h{file};
  const int count = ClipCount();
  if (name.size() > 32) return count;
  for (int i = 0; i < count; ++i) {
    const std::int64_t at = SequenceAt(file, h, i).at;
    // The name field is 32 bytes and has no terminator when full. For a shorter name the next byte
    // must be zero, or "run" would also match "run2".
    bool same = name.size() == 32 || file.U8(at + static_cast<std::int64_t>(name.size())) == 0;
    for (std::size_t c = 0; same && c < name.size(); ++c) {
      same = file.U8(at + static_cast<std::int64_t>(c)) == static_cast<std::uint8_t>(name[c]);
    }
    if (same) return i;
  }
  return count;
}

void MdlModel::PlayClip(const std::string& name) {
  const int i = FindClip(name);
  // An unknown name leaves the current clip running undisturbed.
  if (i >= ClipCount()) return;
  clipName_ = name;
  sequence_ = i;
  frame_ = 0.0f;
  // Clears the loop mark of the previous clip, so the next queued entry waits until this clip has
  // itself looped.
  wrapped_ = false;
}

void MdlModel::QueueClip(const std::string& name) {
  // Unknown names are dropped here, so they do not use up a loop when their turn comes.
  if (FindClip(name) < ClipCount()) queue_.push_back(name);
}

MdlSequence MdlModel::CurrentSequence() const {
  const ByteView file = data_->Main();
  // An index out of range is read as sequence 0, without changing sequence_.
  const int i = sequence_ >= 0 && sequence_ < ClipCount() ? sequence_ : 0;
  return SequenceAt(file, MdlHeader{file}, i);
}

int MdlModel::FrameCount() const {
  return CurrentSequence().FrameCount();
}

// ---- Per frame --------------------------------------------------------------------

void MdlModel::StepAnimation(float dt) {
  previousFrame_ = frame_;
  // Limits the jump after a long pause: at 30 frames per second, one step moves at most 3 frames.
  if (dt > 0.1f) dt = 0.1f;
  MdlSequence seq = CurrentSequence();
  frame_ = frame_ + dt * seq.Fps();
  const int n = seq.FrameCount();
  if (n <= 1) {
    frame_ = 0.0f;
  } else {
    // Playback loops over n - 1 intervals, so the last frame is approached but not rested on. With
    // 10 frames, 9.5 becomes 0.5.
    const float span = static_cast<float>(n - 1);
    frame_ = frame_ - std::trunc(frame_ / span) * span;
    // Only a rate so large that the float division loses the frame lands outside.
    if (!(frame_ >= 0.0f && frame_ < span)) frame_ = 0.0f;
  }
  // A frame number that went down means the clip passed its end. UpdateModel reads this mark, so
  // it should run once after each step.
  wrapped_ = previousFrame_ > frame_;
}

void MdlModel::UpdateModel(float dt) {
  placement_.Move(dt);
  // Both axes return to zero on each update, so a caller's own blend value must be set after this
  // call to reach the decoder.
  SetBlendValue(0, 0.0f);
  SetBlendValue(1, 0.0f);
  if (wrapped_ && !queue_.empty()) {
    // Taking one entry per loop lets a queued name equal to the current clip loop it once more.
    if (queue_.front() != clipName_) PlayClip(queue_.front());
    queue_.pop_front();
  }
}

// ---- Settings ---------------------------------------------------------------------

float MdlModel::SetControllerValue(int controller, float value) {
  // 0 to 3 are the general controllers and 4 is the mouth.
  if (controller < 0 || controller > 4) return value;
  const ByteView file = data_->Main();
  MdlHeader h{file};
  for (int j = 0; j < h.BoneControllerCount(); ++j) {
    MdlBoneController record = BoneControllerAt(file, h, j);
    // The first record with this number decides the setting and ends the search.
    if (record.Number() != controller) continue;
    const float start = record.Start();
    const float end = record.End();
    if (record.Type() & kTypeRotation) value = CorrectAngle(value, start, end, true);
    // These step counts must match the divisors in ComputeControllerAdjustments, 255 and 64.
    const int steps = controller == 4 ? 64 : 255;
    const int setting = SettingFor(value, start, end, steps);
    if (controller == 4) {
      mouth_ = static_cast<std::uint8_t>(setting);
    } else {
      controllers_[controller] = static_cast<std::uint8_t>(setting);
    }
    // Returns the value the stored setting stands for, not the one asked for: 45 in -90..90 is
    // stored as 191 and comes back as about 44.8.
    return start + (end - start) * static_cast<float>(setting) / static_cast<float>(steps);
  }
  return value;
}

float MdlModel::SetBlendValue(int axis, float value) {
  if (axis < 0 || axis > 1) return value;
  MdlSequence seq = CurrentSequence();
  const std::int32_t type = seq.BlendType(axis);
  // Type 0 means the sequence does not use this axis, so the stored setting is left alone.
  if (type == 0) return value;
  const float start = seq.BlendStart(axis);
  const float end = seq.BlendEnd(axis);
  if (type & kTypeRotation) value = CorrectAngle(value, start, end, false);
  const int setting = SettingFor(value, start, end, 255);
  blends_[axis] = static_cast<std::uint8_t>(setting);
  return start + (end - start) * static_cast<float>(setting) / 255.0f;
}

int MdlModel::SelectSubmodel(int part, int choice) {
  const ByteView file = data_->Main();
  MdlHeader h{file};
  if (part < 0 || part >= h.BodyPartCount()) return -1;
  MdlBodyPart record = BodyPartAt(file, h, part);
  const int base = record.Base();
  const int count = record.SubmodelCount();
  if (base < 1 || count < 1) return -1;  // refused at load
  // body_ packs one choice per part as digits of a mixed-base number. With base 2 and count 3,
  // body 5 holds choice 2 for this part.
  const int current = (body_ / base) % count;
  // A negative choice would make the body number negative and the submodel index with it.
  if (choice >= count || choice < 0) return current;
  // Changes this part's digit and leaves the others: in that example choice 0 gives 5 - 4 = 1. The
  // sum is made in 64 bits so it can be range checked before it is stored.
  const std::int64_t body = std::int64_t{body_} + std::int64_t{choice - current} * base;
  if (body < 0 || body > INT32_MAX) return current;
  body_ = static_cast<int>(body);
  return choice;
}

// ---- Decoding ---------------------------------------------------------------------

void MdlModel::ComputeControllerAdjustments() {
  const ByteView file = data_->Main();
  MdlHeader h{file};
  const int count = std::min<int>(h.BoneControllerCount(), kMaxBoneControllers);
  for (int j = 0; j < count; ++j) {
    MdlBoneController record = BoneControllerAt(file, h, j);
    const int i = record.Number();
    const float start = record.Start();
    const float end = record.End();
    float v;
    if (i <= 3) {
      // A negative number has no setting to read, so 0 is used.
      const std::uint8_t setting = i >= 0 ? controllers_[i] : 0;
      if (record.Type() & kTypeWrap) {
        v = static_cast<float>(setting) * 1.40625f + start;  // 360/256 degrees per step
      } else {
        v = static_cast<float>(setting) / 255.0f;
        v = std::min(std::max(v, 0.0f), 1.0f);
        v = (1.0f - v) * start + v * end;
      }
    } else {
      v = std::min(static_cast<float>(mouth_) / 64.0f, 1.0f);
      v = (1.0f - v) * start + v * end;
    }
    switch (record.Type() & kTypeBits) {  // one axis only; a mixed type adjusts nothing
      case kTypeX:
      case kTypeY:
      case kTypeZ:
        // Stored by record index j, not by controller number, because the bones' controller fields
        // index this array.
        adjustments_[j] = v;
        break;
      case kTypeXRotation:
      case kTypeYRotation:
      case kTypeZRotation:
        // Ranges are in degrees, while the angles this is added to are in radians.
        adjustments_[j] = v * kPi / 180.0f;
        break;
      default:
        break;
    }
  }
}

void MdlModel::DecodeSet(const ByteView& file, std::int64_t records, const MdlSequence& seq,
                         Vec3* positions, Quat* rotations) {
  const float frame = frame_;
  const ByteView main = data_->Main();
  MdlHeader h{main};
  // The loader walked every stream to this frame; holding k to it keeps every read inside.
  const int last = LastDecodedFrame(seq.FrameCount());
  // The negated test sends NaN to frame 0 along with negative values, before the conversion to
  // int.
  int k =
      !(frame >= 0.0f) ? 0 : (frame >= static_cast<float>(last) ? last : static_cast<int>(frame));
  const float s = frame - static_cast<float>(k);

  // Done again for each set, so the pose uses the controller settings as they are now.
  ComputeControllerAdjustments();
  const int bones = std::min<int>(h.BoneCount(), kMaxBones);
  for (int b = 0; b < bones; ++b) {
    MdlBone bone = BoneAt(main, h, b);
    const std::int64_t record = records + std::int64_t{b} * kAnimRecordSize;
    float a1[3], a2[3];
    for (int j = 0; j < 3; ++j) {
      const int channel = 3 + j;
      const float base = bone.Value(channel);
      const float scale = bone.Scale(channel);
      const int offset = file.U16(record + 2 * channel);
      // Offsets count from this bone's own record, and 0 means the channel has no stream and keeps
      // its base value.
      if (offset == 0) {
        a1[j] = a2[j] = base;
      } else {
        const Run run = Walk(file, record + offset, k);
        float r1 = 0.0f, r2 = 0.0f;
        if (run.found) {
          if (run.valid > run.k) {
            r1 = Stored(file, run, run.k);
            // The next frame's value is the next stored one, the same value while the run still
            // repeats, or the first of the following run. With 2 values over 5 frames, frame 1 is
            // followed by a repeat and frame 4 by the next run.
            r2 = run.valid > run.k + 1 ? Stored(file, run, run.k + 1)
                                       : (run.total > run.k + 1 ? r1 : Following(file, run));
          } else {
            r1 = Stored(file, run, run.valid - 1);
            r2 = run.total > run.k + 1 ? r1 : Following(file, run);
          }
        }
        a1[j] = base + r1 * scale;
        a2[j] = base + r2 * scale;
      }
      const int controller = bone.Controller(channel);
      if (controller >= 0 && controller < kMaxBoneControllers) {
        a1[j] += adjustments_[controller];
        a2[j] += adjustments_[controller];
      }
    }
    const Vec3 angles1(a1[0], a1[1], a1[2]);
    const Vec3 angles2(a2[0], a2[1], a2[2]);
    // Nearly equal angles need no interpolation, which saves a conversion and a slerp.
    if (NearlyEqual3(angles1, angles2)) {
      EulerToQuat(angles1, rotations[b]);
    } else {
      Quat q1, q2;
      EulerToQuat(angles1, q1);
      EulerToQuat(angles2, q2);
      SlerpQuat(q1, q2, s, rotations[b]);
    }

    float p[3];
    for (int channel = 0; channel < 3; ++channel) {
      p[channel] = bone.Value(channel);
      const int offset = file.U16(record + 2 * channel);
      if (offset != 0) {
        const Run run = Walk(file, record + offset, k);
        const float scale = bone.Scale(channel);
        if (!run.found) {
        } else if (run.valid > run.k) {
          // Stored 10 and 20 a quarter of the way between frames give 12.5, then scaled.
          if (run.valid > run.k + 1) {
            p[channel] +=
                (Stored(file, run, run.k) * (1.0f - s) + Stored(file, run, run.k + 1) * s) * scale;
          } else {
            p[channel] += Stored(file, run, run.k) * scale;
          }
        } else {
          const float tail = Stored(file, run, run.valid - 1);
          // Only a repeated tail interpolates into the following run.
          if (run.total <= run.k + 1) {
            p[channel] += (tail * (1.0f - s) + Following(file, run) * s) * scale;
          } else {
            p[channel] += tail * scale;
          }
        }
      }
      const int controller = bone.Controller(channel);
      if (controller >= 0 && controller < kMaxBoneControllers) {
        p[channel] += adjustments_[controller];
      }
    }
    positions[b] = Vec3(p[0], p[1], p[2]);
  }
  const int motion = seq.MotionBits();
  const int motionBone = seq.MotionBone();
  // Clears the motion bone's offset on the marked axes, after controllers have been added, so the
  // clip does not also shift the model along them. Doing it in each set keeps the blended result
  // at zero too.
  if ((motion & kTypeTranslation) && motionBone >= 0 && motionBone < bones) {
    if (motion & kTypeX) positions[motionBone].x = 0.0f;
    if (motion & kTypeY) positions[motionBone].y = 0.0f;
    if (motion & kTypeZ) positions[motionBone].z = 0.0f;
  }
}

void MdlModel::ComputeBoneTransforms(BoneWork& work) {
  const ByteView main = data_->Main();
  MdlHeader h{main};
  if (sequence_ < 0 || sequence_ >= ClipCount()) sequence_ = 0;
  MdlSequence seq = SequenceAt(main, h, sequence_);
  const int group = seq.Group();
  ByteView file = main;
  std::int64_t records = seq.AnimOffset();
  if (group == 0) {
    // Group 0 data lies inside the main file behind a base offset; other groups count from the
    // start of their own file.
    records += h.GroupZeroDataOffset();
  } else {
    file = data_->Group(group);
  }
  const int bones = std::min<int>(h.BoneCount(), kMaxBones);
  // Blend sets lie one after another, one record per bone: 50 bones make each set 600 bytes long.
  const std::int64_t setBytes = std::int64_t{bones} * kAnimRecordSize;

  DecodeSet(file, records, seq, work.positions[0], work.rotations[0]);
  const int blendCount = seq.BlendCount();
  if (blendCount > 1) {
    DecodeSet(file, records + setBytes, seq, work.positions[1], work.rotations[1]);
    const float w0 = static_cast<float>(blends_[0]) / 255.0f;
    Blend(work.positions[0], work.rotations[0], work.positions[1], work.rotations[1], bones, w0);
    if (blendCount == 4) {
      DecodeSet(file, records + 2 * setBytes, seq, work.positions[2], work.rotations[2]);
      DecodeSet(file, records + 3 * setBytes, seq, work.positions[3], work.rotations[3]);
      // Sets 2 and 3 are mixed along the first axis before the second axis joins the two results,
      // so this must precede the blend with w1.
      Blend(work.positions[2], work.rotations[2], work.positions[3], work.rotations[3], bones, w0);
      const float w1 = static_cast<float>(blends_[1]) / 255.0f;
      Blend(work.positions[0], work.rotations[0], work.positions[2], work.rotations[2], bones, w1);
    }
  }

  for (int b = 0; b < bones; ++b) {
    Affine3x4 local;
    QuatToAffine(work.rotations[0][b], local);
    local.m[0][3] = work.positions[0][b].x;
    local.m[1][3] = work.positions[0][b].y;
    local.m[2][3] = work.positions[0][b].z;
    const int parent = BoneAt(main, h, b).Parent();
    // Parents must come before their children, since the parent's matrix has to be finished here.
    // Any other parent index makes the bone a root.
    if (parent >= 0 && parent < b) {
      ConcatAffine(work.transforms[parent], local, work.transforms[b]);
    } else {
      work.transforms[b] = local;
    }
  }
}

}  // namespace kv
