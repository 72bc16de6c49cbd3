// render: pictures of the pack as the system draws it, on the software reference
// device: the whole scene from its camera (through the scene director, the same code
// the screensaver runs) at several moments, close views of each model, and a contact
// sheet of them all. Depends on scene/, actors/, anim/, the reference device and PNG.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "actors/xmesh.h"
#include "actors/xmesh_cache.h"
#include "anim/mdl_cache.h"
#include "anim/mdl_model.h"
#include "assets/current_texture_name.h"
#include "assets/fatal_error.h"
#include "assets/lights_file.h"
#include "assets/texture_cache.h"
#include "canvas.h"
#include "font.h"
#include "pack.h"
#include "pack_reader.h"
#include "platform/d3dx/d3dx_math.h"
#include "platform/image/png_codec.h"
#include "scene/scene_director.h"
#include "scene/scene_kinds.h"
#include "tool_commands.h"

namespace kv::assetgen {
namespace {

// Stages fixed views of the pack, reads each finished frame back from the software device and
// writes it as a PNG. RenderCommand enters the pack folder, runs the shot groups in order and
// leaves again; each group appends to one shared list of shots, from which ContactSheet later
// reloads the files. The scene group drives a SceneDirector through time, while the others use a
// Studio, whose Begin, draw calls and End must follow in that order. Pack files are named relative
// to the working directory, so the drawing code depends on that folder change. A false return,
// with its text in `error`, stops the groups that follow.
constexpr int kWidth = 800, kHeight = 600;

// One saved picture: `file` is relative to the output folder and `label` is the caption under its
// thumbnail. An entry is added only after its picture has been written, because ContactSheet opens
// every file in the list and fails if one cannot be read.
struct Shot {
  std::string file, label;
};

// Reads back what the device last finished, so callers end and present the frame first. The size
// comes from the device, not from kWidth and kHeight, which lets the same code save the 1920 x
// 1080 picture.
bool SaveFrame(Device* device, const std::string& path, std::string* error) {
  std::vector<std::uint32_t> argb;
  std::uint32_t w = 0, h = 0;
  if (!device->ReadFrame(&argb, &w, &h)) {
    *error = "the device returned no frame";
    return false;
  }
  return WritePng(path, argb.data(), w, h, error);
}

// Describes the back buffer for the scene director. Size and format must agree with the device
// made in SceneShots and with the surface description given to ReloadResources there.
D3DPRESENT_PARAMETERS Params() {
  D3DPRESENT_PARAMETERS p;
  p.backBufferWidth = kWidth;
  p.backBufferHeight = kHeight;
  p.backBufferFormat = D3DFMT_X8R8G8B8;
  p.backBufferCount = 1;
  p.windowed = false;
  p.enableAutoDepthStencil = true;
  p.autoDepthStencilFormat = D3DFMT_D16;
  return p;
}

// The whole scene, run by the scene director for `seconds` of frame time at 25 fps.
bool SceneShots(const std::string& out, std::vector<Shot>* shots, std::string* error) {
  D3DPRESENT_PARAMETERS params = Params();
  std::unique_ptr<Device> device = MakeRefDevice(kWidth, kHeight);
  SceneDirector director(DefaultSceneKinds());
  // Both input steps are empty, so nothing but elapsed time moves the scene on.
  SceneDirector::InputSteps input{[] {}, [] {}};
  director.InitOnce();
  std::string loadingError;
  bool savedLoading = false;
  // Keeps a single loading picture: the first progress value strictly between 0.55 and 0.65 whose
  // save succeeds. A failed save leaves the flag false, so a later call within the window tries
  // again, and the run goes on without this picture if none succeeds.
  director.onLoadingScreen = [&](float p) {
    if (p > 0.55f && p < 0.65f && !savedLoading) {
      savedLoading = SaveFrame(device.get(), out + "/loading.png", &loadingError);
      if (savedLoading)
        shots->push_back({"loading.png", "loading screen (intro.jpg, load_line.jpg)"});
    }
  };
  director.BuildScene(device.get(), params, 20261218, 255);
  D3DSURFACE_DESC bb{D3DFMT_X8R8G8B8, kWidth, kHeight};
  director.ReloadResources(device.get(), params, bb, 20261218);
  const float dt = 0.04f;
  // Times are in seconds and must rise, because the clock below runs through the list once and
  // never goes back. The last entry is also the one drawn with the statistics line, so a moment
  // added at the end takes that over.
  const std::vector<std::pair<float, std::string>> moments = {{0.4f, "opening: the bear rears up"},
                                                              {2.6f, "act1: the yawn"},
                                                              {4.2f, "the plane comes in"},
                                                              {5.6f, "act1: looking around"},
                                                              {9.3f, "act1: the blink"},
                                                              {14.0f, "shake"},
                                                              {35.0f, "resting"},
                                                              {44.0f, "the second aircraft"},
                                                              {46.5f, "the aircraft overhead"},
                                                              {52.0f, "statistics line"}};
  float t = 0;
  for (const auto& [when, label] : moments) {
    // The half step of slack absorbs the rounding error that builds up in `t`. For 0.4 s it takes
    // ten steps of 0.04: at t = 0.36 the test is 0.38 < 0.4 and steps once more, at t = 0.40 it is
    // 0.42 and stops. Without the slack, a sum slightly under 0.4 would add an eleventh step.
    while (t + dt * 0.5f < when) {
      // StepScene takes a pointer to the step, so each call gets its own copy and `t` still
      // advances by the constant dt.
      float e = dt;
      director.StepScene(&e, input);
      t += dt;
    }
    // The last moment also shows the statistics line, to see the font.
    bool stats = &label == &moments.back().second;
    director.DrawScene(device.get(),
                       "60.00 fps (800x600) Kelvara: \xe4\xf6\xfc \xc4\xd6\xdc \xdf ?!", stats);
    device->Present();
    char name[64];
    // Zero padding to five characters makes the names sort by time: 0.4 becomes scene_000.4s.png
    // and 14.0 becomes scene_014.0s.png.
    std::snprintf(name, sizeof name, "scene_%05.1fs.png", when);
    if (!SaveFrame(device.get(), out + "/" + name, error)) return false;
    shots->push_back({name, label});
  }
  // Teardown needs the device, so it comes before the device goes out of scope.
  director.TearDownScene(device.get());
  return true;
}

// ---- Close views ----

struct View {
  // `eye` is also where a sky dome has to be centred for the same shot, so callers that draw one
  // pass this point twice.
  Vector3f eye, at;
  // Vertical angle in radians; 0.7854 is 45 degrees.
  float fov = 0.7854f;
};

// A device with its own caches for drawing models outside the scene. One Studio serves many
// pictures: meshes, models and textures stay cached between them, while Begin sets camera, lights
// and render states anew. Callers that need the pixels rather than a file skip End and do
// EndScene, Present and ReadFrame through Dev().
class Studio {
 public:
  explicit Studio(int width = kWidth, int height = kHeight)
      : width_(width), height_(height), device_(MakeRefDevice(width, height)), textures_(100) {}
  Device* Dev() { return device_.get(); }

  // Starts a picture: sets the camera, clears colour and depth, then opens the scene and sets the
  // states the draw calls rely on. Whatever lies nearer than 5 or farther than 20000 units from
  // the eye is clipped.
  void Begin(const View& v, ArgbColour clear) {
    Device* d = device_.get();
    Matrix proj, view;
    // The cast keeps the division in floating point; 800 / 600 in integers would give an aspect of
    // 1 instead of 1.33 and stretch the picture.
    MatrixPerspectiveFovLH(&proj, v.fov, float(width_) / height_, 5.0f, 20000.0f);
    MatrixLookAtLH(&view, v.eye, v.at, Vector3f{0, 1, 0});
    d->SetTransform(D3DTS_PROJECTION, proj);
    d->SetTransform(D3DTS_VIEW, view);
    d->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
    d->BeginScene();
    d->SetRenderState(D3DRS_ZENABLE, 1);
    d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    d->SetRenderState(D3DRS_LIGHTING, 1);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    // The lights come from the pack itself, by a relative name, and are read again for each
    // picture. Their order in the file gives their index on the device.
    LightsFile lights = ReadLightsFile("lights1.txt");
    for (std::size_t i = 0; i < lights.lights.size(); ++i) {
      d->SetLight(static_cast<std::uint32_t>(i), lights.lights[i]);
      d->LightEnable(static_cast<std::uint32_t>(i), true);
    }
    d->SetRenderState(D3DRS_AMBIENT, lights.ambient);
  }
  // Closes what Begin opened. The frame has to be ended and presented before SaveFrame reads it.
  bool End(const std::string& path, std::string* error) {
    device_->EndScene();
    device_->Present();
    return SaveFrame(device_.get(), path, error);
  }

  // Draws one rigid model, turned by `yaw` radians about the vertical axis. The XMesh lives for
  // this call only; the loaded file is looked up through `meshes_`. With `sky` set, call it first
  // in the picture and pass the eye as `pos`.
  void Mesh(const std::string& file, Vec3 pos, Vec3 scale, float yaw, bool sky = false) {
    XMesh m;
    m.Attach(file, meshes_, device_.get());
    m.transform.position = pos;
    if (yaw != 0) m.transform.Rotate(Vec3{0, 1, 0}, yaw);
    m.scale = scale;
    if (sky) {
      // White material, as the scene's sky box has.
      m.material = D3DMATERIAL8{};
      m.material.diffuse = {1, 1, 1, 1};
      m.material.ambient = {1, 1, 1, 1};
      // With depth test and depth writes off, the dome covers the whole view yet leaves the depth
      // buffer clear, so models drawn later appear in front of it at whatever distance. Drawn
      // after them, it would paint over them.
      device_->SetRenderState(D3DRS_LIGHTING, 0);
      device_->SetRenderState(D3DRS_ZENABLE, 0);
      device_->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    }
    m.Draw(device_.get(), current_);
    // Puts back the states Begin set, so that the next model is lit and depth tested again. After
    // an ordinary mesh these calls change nothing.
    device_->SetRenderState(D3DRS_LIGHTING, 1);
    device_->SetRenderState(D3DRS_ZENABLE, 1);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  }

  // A model posed at `frame` of `clip` with the given body-part choices, ready to draw.
  std::unique_ptr<MdlModel> Posed(const std::string& file, const std::string& clip, float frame,
                                  Vec3 pos, Vec3 scale, float yaw,
                                  const std::vector<std::pair<int, int>>& choices) {
    ModelContext ctx{models_, textures_, device_.get()};
    auto m = std::make_unique<MdlModel>(ctx, file, pos.x, pos.y, pos.z);
    // The clip must be started first, since the sequence index read below for the frame rate is
    // the one now playing.
    m->PlayClip(clip);
    // Stands in when the sequence gives no positive rate, and so keeps the division below from
    // dividing by zero.
    float fps = 20;
    MdlSequence seq =
        SequenceAt(m->Data().Main(), MdlHeader{m->Data().Main()}, m->SequenceIndex());
    if (seq.Fps() > 0) fps = seq.Fps();
    // Reaches the frame by playing the clip from its start, in steps of at most 0.1 s. At 20 fps,
    // frame 22 is 1.1 s, or about eleven steps; frame 0 takes none. The small threshold ends the
    // loop when only the rounding error of the repeated subtraction is left.
    for (float left = frame / fps; left > 1e-6f; left -= 0.1f)
      m->StepAnimation(std::min(left, 0.1f));
    m->UpdateModel(0);
    // Each pair is a body part and the variant to show for it. Parts not named in the list are
    // left as they are.
    for (const auto& [part, choice] : choices) m->SelectSubmodel(part, choice);
    if (yaw != 0) m->Placement().Rotate(Vec3{0, 1, 0}, yaw);
    m->SetScale(scale);
    return m;
  }
  void Draw(MdlModel& m) { m.DrawModel(device_.get(), textures_, current_, scratch_); }
  void Model(const std::string& file, const std::string& clip, float frame, Vec3 pos, Vec3 scale,
             float yaw, const std::vector<std::pair<int, int>>& choices) {
    Draw(*Posed(file, clip, frame, pos, scale, yaw, choices));
  }
  // Where a point given in the space of the named bone lies in the world, as drawn.
  Vec3 BonePoint(MdlModel& m, const std::string& bone, Vec3 local) {
    const ByteView f = m.Data().Main();
    MdlHeader h{f};
    // Overwrites the bone scratch that drawing is also handed, so values there belong to the model
    // handled last.
    m.ComputeBoneTransforms(*scratch_.bones);
    Vec3 p = local;
    for (int b = 0; b < h.BoneCount(); ++b)
      if (f.Text(BoneAt(f, h, b).at, 32) == bone)
        TransformPointAffine(local, scratch_.bones->transforms[b], p);
    Matrix w = m.WorldMatrix();
    const float in[3] = {p.x, -p.y, p.z};  // the draw mirrors the model's Y
    float out[3];
    // Row vector times matrix: the fourth row holds the translation and is added as it stands, for
    // an implied w of 1.
    for (int c = 0; c < 3; ++c)
      out[c] = in[0] * w.m[0][c] + in[1] * w.m[1][c] + in[2] * w.m[2][c] + w.m[3][c];
    return Vec3{out[0], out[1], out[2]};
  }

 private:
  int width_, height_;
  // Declared ahead of the caches because members are destroyed in reverse order: what was loaded
  // through the device goes before the device does.
  std::unique_ptr<Device> device_;
  MdlCache models_;
  TextureCache textures_;
  XMeshCache meshes_;
  CurrentTextureName current_;
  ModelDrawScratch scratch_;
};

bool CloseShots(const std::string& out, std::vector<Shot>* shots, std::string* error) {
  Studio s;
  const ArgbColour backdrop = 0xFF6F8294;
  // One picture from start to finish. `draw` runs before the lambda returns, so callers may
  // capture their locals by reference.
  auto shot = [&](const std::string& name, const std::string& label, const View& v,
                  const std::function<void()>& draw) {
    s.Begin(v, backdrop);
    draw();
    if (!s.End(out + "/" + name, error)) return false;
    shots->push_back({name, label});
    return true;
  };
  const Vec3 bear{0, -180, 1500};
  const Vec3 two{2, 2, 2};
  // The bear from the scene camera, and turned so its shape shows.
  struct Pose {
    // Clip and frame choose the pose and `yaw` turns the bear in radians. In `choices`, part 1 is
    // the muzzle, 2 the eyes and 3 the scarf, where 0 takes the scarf off.
    const char* clip;
    float frame;
    float yaw;
    std::vector<std::pair<int, int>> choices;
    const char* label;
  };
  const std::vector<Pose> poses = {
      {"idle", 0, 0, {{3, 1}}, "bear: idle, from the camera"},
      {"idle", 0, 0.9f, {{3, 1}}, "bear: idle, turned"},
      {"idle", 0, 1.57f, {{3, 0}}, "bear: side, no scarf"},
      {"idle", 0, -1.0f, {{3, 1}}, "bear: idle, its left side"},
      {"act1", 140, -0.2f, {{1, 2}, {3, 1}}, "act1 frame 140: head turned"},
      {"drink", 60, -0.7f, {{1, 1}, {3, 1}}, "drink frame 60, its left side"},
      {"act1", 50, 0.5f, {{1, 1}, {3, 1}}, "act1 frame 50: yawn"},
      {"act1", 110, -0.4f, {{1, 2}, {3, 1}}, "act1 frame 110: looking"},
      {"act1", 190, 0.3f, {{1, 2}, {2, 2}, {3, 1}}, "act1 frame 190: eyes closed"},
      {"shake", 22, 0.3f, {{1, 2}, {3, 1}}, "shake frame 22"},
      {"drink", 60, 1.57f, {{1, 1}, {3, 1}}, "drink frame 60, side"},
      {"drink", 60, 0.3f, {{1, 1}, {3, 1}}, "drink frame 60"},
      {"Weav", 60, 0.4f, {{1, 2}, {3, 1}}, "Weav frame 60"}};
  for (std::size_t i = 0; i < poses.size(); ++i) {
    const Pose& p = poses[i];
    char name[32];
    // The name comes from the position in the list, so inserting a pose renumbers the files after
    // it.
    std::snprintf(name, sizeof name, "bear_%zu.png", i);
    View v{{0, -140, 1240}, {0, -150, 1500}, 0.6f};
    // Weav is viewed from 400 units instead of 260 and with a wider angle. At the bear's distance
    // the picture then spans about 331 units in height instead of 161.
    if (std::string(p.clip) == "Weav") v = View{{0, -140, 1100}, {0, -130, 1500}, 0.7854f};
    if (!shot(name, p.label, v, [&] {
          // The floe is turned by the bear's yaw plus a half turn, so the two keep their places
          // relative to each other in every pose.
          s.Mesh("iceberg1.x", bear, {1, 1, 1}, 3.14f + p.yaw);
          s.Model("bear_intro.mdl", p.clip, p.frame, bear, two, p.yaw, p.choices);
        }))
      return false;
  }
  return true;
}

// The muzzle and eye choices the bear's schedule selects at `frame` of a clip of n frames,
// once the opening has run (before it, both are 0).
std::vector<std::pair<int, int>> ScheduledFace(const std::string& clip, float frame, float n) {
  int muzzle = 2, eyes = 2;
  if (clip == "act1") {
    // For act1 with 201 frames the muzzle changes after frames 30.15 and 70.35, and the eyes after
    // 160.8 and 180.9. Frame 45 thus gets muzzle 1 with eyes 0, and frame 170 gets muzzle 2 with
    // eyes 1.
    muzzle = frame > 0.35f * n ? 2 : (frame > 0.15f * n ? 1 : 0);
    eyes = frame > 0.9f * n ? 2 : (frame > 0.8f * n ? 1 : 0);
  } else if (clip == "drink" && frame > 0.1f * n && frame < 0.88f * n) {
    muzzle = 1;
  }
  return {{1, muzzle}, {2, eyes}, {3, 1}};
}

// A close view of one point of the posed bear on its floe, from `distance` toward the
// scene camera, written as PREFIX_INDEX.png with its label.
bool BearCloseUp(Studio& s, MdlModel& bearModel, Vec3 point, Vec3 bear, Vec3 camera,
                 float distance, const std::string& out, const char* prefix, std::size_t index,
                 const char* label, std::vector<Shot>* shots, std::string* error) {
  const Vec3 toCamera = camera - point;
  // Scales the line from the point to the camera to length `distance`. For a point at (0, -140,
  // 1500), a camera at (0, -140, 1100) and a distance of 60, the factor is 60 / 400 = 0.15 and the
  // eye lands at (0, -140, 1440). The point must not coincide with the camera, or the length is
  // zero.
  const Vec3 eye = point + toCamera * (distance / Length(toCamera));
  s.Begin(View{{eye.x, eye.y, eye.z}, {point.x, point.y, point.z}, 0.42f}, 0xFF6F8294);
  // The floe's turn is fixed, so it matches a bear posed with yaw 0, as both callers pose it.
  s.Mesh("iceberg1.x", bear, {1, 1, 1}, 3.14f);
  s.Draw(bearModel);
  char name[32];
  std::snprintf(name, sizeof name, "%s_%zu.png", prefix, index);
  if (!s.End(out + "/" + name, error)) return false;
  shots->push_back({name, label});
  return true;
}

// The forepaws close up at the key frames of every clip, from the scene camera's side:
// the claws must read as claws at the toes' ends, never as spikes off the paw's outline.
bool PawShots(const std::string& out, std::vector<Shot>* shots, std::string* error) {
  struct Key {
    const char* clip;
    float frame;
    const char* bone;
    const char* label;
  };
  const std::vector<Key> keys = {
      {"idle", 0, "front_paw_r", "paw: idle, standing"},
      {"drink", 60, "front_paw_l", "paw: drinking, stretched"},
      {"Weav", 30, "front_paw_r", "paw: Weav 30, raised"},
      {"Weav", 60, "front_paw_r", "paw: Weav 60, raised"},
      {"Weav", 60, "front_paw_l", "paw: Weav 60, held"}};
  const Vec3 bear{0, -180, 1500}, camera{0, -140, 1100};
  Studio s;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Key& k = keys[i];
    // The length 121 is passed for every clip here, although FaceShots counts 161 frames for
    // drink. It makes no difference to these keys: frame 60 lies in the drinking range for both
    // lengths, and the other two clips ignore it.
    auto m = s.Posed("bear_intro.mdl", k.clip, k.frame, bear, {2, 2, 2}, 0,
                     ScheduledFace(k.clip, k.frame, 121));
    // The zero point in bone space is the bone's own origin, so the camera aims at the joint.
    const Vec3 paw = s.BonePoint(*m, k.bone, Vec3{0, 0, 0});
    if (!BearCloseUp(s, *m, paw, bear, camera, 60, out, "paw", i, k.label, shots, error))
      return false;
  }
  return true;
}

// The bear's face at the key frames of every clip, seen from the scene camera's side, and
// every clip at many frames in a sheet (the scarf must hold together in all of them).
bool FaceShots(const std::string& out, std::vector<Shot>* shots, std::string* error) {
  struct Key {
    const char* clip;
    // `frames` is the clip's length, which ScheduledFace needs to turn its fractions into frame
    // numbers.
    float frame, frames;
    const char* label;
  };
  const std::vector<Key> keys = {
      {"act1", 10, 201, "face: act1 start"},    {"act1", 45, 201, "face: act1 yawn"},
      {"act1", 120, 201, "face: act1 looking"}, {"act1", 170, 201, "face: act1 blink"},
      {"shake", 0, 51, "face: shake, resting"}, {"shake", 24, 51, "face: shake"},
      {"drink", 60, 161, "face: drinking"},     {"drink", 150, 161, "face: drink end"},
      {"Weav", 20, 121, "face: Weav"},          {"Weav", 60, 121, "face: Weav waving"}};
  const Vec3 bear{0, -180, 1500}, camera{0, -140, 1100};
  Studio s;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Key& k = keys[i];
    auto m = s.Posed("bear_intro.mdl", k.clip, k.frame, bear, {2, 2, 2}, 0,
                     ScheduledFace(k.clip, k.frame, k.frames));
    // The offset is in the head bone's own space and so follows the head through every clip, which
    // keeps the face in view when the head turns or drops.
    const Vec3 head = s.BonePoint(*m, "head", Vec3{-4.5f, 0, -1.0f});
    if (!BearCloseUp(s, *m, head, bear, camera, 70, out, "face", i, k.label, shots, error))
      return false;
  }
  // Clip sheets: 4 x 3 frames of each clip from the camera and from the side.
  const int tw = 400, th = 300;
  // Its device has the size of one cell, so frames are copied into the sheet pixel for pixel,
  // without scaling.
  Studio small(tw, th);
  for (const Key& k : {Key{"act1", 0, 201, ""}, Key{"shake", 0, 51, ""},
                       Key{"drink", 0, 161, ""}, Key{"Weav", 0, 121, ""}}) {
    Canvas sheet(4 * tw, 3 * th);
    for (int j = 0; j < 12; ++j) {
      // Twelve even steps that start at the first frame and stop short of the last: for act1, 200
      // * j / 12 runs from 0 to about 183.
      float frame = (k.frames - 1) * j / 12.0f;
      // Cycles through yaw 0, 0.45 and 1.2. Since the cycle is three long and a row has four
      // cells, each row starts with a different view.
      float yaw = (j % 3) == 2 ? 1.2f : (j % 3) * 0.45f;
      auto m = small.Posed("bear_intro.mdl", k.clip, frame, bear, {2, 2, 2}, yaw,
                           ScheduledFace(k.clip, frame, k.frames));
      small.Begin(View{{0, -115, 1250}, {0, -135, 1500}, 0.75f}, 0xFF6F8294);
      small.Mesh("iceberg1.x", bear, {1, 1, 1}, 3.14f + yaw);
      small.Draw(*m);
      small.Dev()->EndScene();
      small.Dev()->Present();
      // The pixels go into the sheet rather than to a file, so the frame is fetched here instead
      // of through End.
      std::vector<std::uint32_t> argb;
      std::uint32_t w = 0, h = 0;
      if (!small.Dev()->ReadFrame(&argb, &w, &h)) {
        *error = "the device returned no frame";
        return false;
      }
      for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
          std::uint32_t p = argb[y * w + x];
          // Column is j % 4 and row is j / 4. Each pixel holds red in bits 16 to 23, then green,
          // then blue: 0xFF6F8294 gives about 0.44, 0.51 and 0.58. Its top byte is dropped and the
          // sheet stays opaque.
          sheet.At((j % 4) * tw + x, (j / 4) * th + y) = {((p >> 16) & 255) / 255.0f,
                                                         ((p >> 8) & 255) / 255.0f,
                                                         (p & 255) / 255.0f, 1};
        }
      char label[48];
      std::snprintf(label, sizeof label, "%s %.0f", k.clip, frame);
      DrawText(&sheet, DefaultFontPath(), label, 14, (j % 4) * tw + 6, (j / 4) * th + 18,
               {0.95f, 0.95f, 0.95f, 1});
    }
    // Neither the clip sheets nor the full HD picture below is added to `shots`, so they are
    // missing from the contact sheet and from the count printed at the end.
    if (!WritePreviewPng(out + "/clip_" + k.clip + ".png", sheet, error)) return false;
  }
  // The bear from the scene camera at full HD.
  Studio hd(1920, 1080);
  hd.Begin(View{{camera.x, camera.y, camera.z}, {0, -130, 1500}, 0.7853982f}, 0xFF000000);
  hd.Mesh("skybox3.x", camera, {1, 1, 1}, 0, true);
  hd.Mesh("iceberg1.x", bear, {1, 1, 1}, 3.14f);
  hd.Model("bear_intro.mdl", "shake", 0, bear, {2, 2, 2}, 0, ScheduledFace("shake", 0, 51));
  return hd.End(out + "/bear_1920x1080.png", error);
}

// Pictures of everything but the bear. Positions and scales are written out in each shot, so a
// model made of two files needs the same offset between them wherever it appears.
bool ModelShots(const std::string& out, std::vector<Shot>* shots, std::string* error) {
  Studio s;
  const ArgbColour backdrop = 0xFF6F8294;
  auto shot = [&](const std::string& name, const std::string& label, const View& v,
                  const std::function<void()>& draw) {
    s.Begin(v, backdrop);
    draw();
    if (!s.End(out + "/" + name, error)) return false;
    shots->push_back({name, label});
    return true;
  };
  const Vec3 gull{0, 0, 0};
  // The frame number, not the position in the list, goes into the file name, so frames can be
  // added without renaming the others.
  for (int f : {0, 9, 13, 40}) {
    char name[32];
    std::snprintf(name, sizeof name, "gull_%d.png", f);
    View v{{106, 94, -190}, {0, 0, 0}, 0.8f};
    std::string label = "gull idle frame " + std::to_string(f);
    if (!shot(name, label, v, [&] {
          s.Model("gull1.mdl", "idle", float(f), gull, {0.3f, 0.3f, 0.3f}, 2.4f, {});
        }))
      return false;
  }
  // Edge-on at the wing's height, where a thin bird collapses into a sliver: head-on, from
  // behind, from the side and from a little below the side.
  const struct {
    const char* name;
    Vec3 eye;
  } gullEdges[] = {{"gull_edge_front.png", {0, 4, -230}},
                   {"gull_edge_behind.png", {0, 4, 230}},
                   {"gull_edge_side.png", {230, 4, 0}},
                   {"gull_edge_low.png", {160, -60, -160}}};
  for (const auto& e : gullEdges)
    if (!shot(e.name, std::string("gull edge-on (") + e.name + ")", View{e.eye, {0, 0, 0}, 0.8f},
              [&] { s.Model("gull1.mdl", "idle", 0, gull, {0.3f, 0.3f, 0.3f}, 1.5708f, {}); }))
      return false;
  if (!shot("gull_below.png", "gull from below, as the scene sees it",
            View{{42, -255, -128}, {0, 0, 0}, 0.8f}, [&] {
              s.Model("gull1.mdl", "idle", 40, gull, {0.3f, 0.3f, 0.3f}, 2.4f, {});
            }))
    return false;
  // Vehicles as the scene turns them (flying toward -Z, toward the camera).
  if (!shot("plane.png", "plane (cessna.x + ces_prop.x)", View{{-230, 90, -330}, {0, 0, 0}, 0.75f},
            [&] {
              s.Mesh("cessna.x", {0, 0, 0}, {8, 8, 8}, 3.14f);
              // The propeller is a mesh of its own and gets the plane's scale and turn, with an
              // offset that sets it at the nose. The same offset is used again in the close views
              // below.
              s.Mesh("ces_prop.x", {0, -3, -55}, {8, 8, 8}, 3.14f);
            }))
    return false;
  // The plane's paint up close: each side, from below as it passes over, and from above.
  const struct {
    const char* name;
    const char* label;
    View view;
  } planeViews[] = {
      {"plane_right.png", "plane's right side", View{{-420, 30, -20}, {0, 20, -20}, 0.75f}},
      {"plane_left.png", "plane's left side", View{{420, 30, -20}, {0, 20, -20}, 0.75f}},
      {"plane_below.png", "plane from below and ahead, as it passes over",
       View{{0, -300, -330}, {0, 10, -10}, 0.75f}},
      {"plane_above.png", "plane from above", View{{-80, 420, -160}, {0, 20, -20}, 0.75f}}};
  for (const auto& pv : planeViews)
    if (!shot(pv.name, pv.label, pv.view, [&] {
          s.Mesh("cessna.x", {0, 0, 0}, {8, 8, 8}, 3.14f);
          s.Mesh("ces_prop.x", {0, -3, -55}, {8, 8, 8}, 3.14f);
        }))
      return false;
  if (!shot("helicopter.png", "helicopter (resque.x + res_prop.x)",
            View{{-260, 80, -300}, {0, -20, 0}, 0.75f}, [&] {
              s.Mesh("resque.x", {0, 0, 0}, {7, 7, 7}, 3.14f);
              s.Mesh("res_prop.x", {0, 12, -10}, {7, 7, 7}, 3.14f);
            }))
    return false;
  if (!shot("helicopter_side.png", "helicopter from the side: boom, tail rotor, skids",
            View{{-330, 10, 0}, {0, -10, 0}, 0.75f}, [&] {
              s.Mesh("resque.x", {0, 0, 0}, {7, 7, 7}, 3.14f);
              s.Mesh("res_prop.x", {0, 12, -10}, {7, 7, 7}, 3.14f);
            }))
    return false;
  // Three frames of the rotor's spin (1 radian a frame, as at 20 fps) from the scene
  // camera, with the helicopter 1200 units off and 190 above.
  for (int f = 0; f < 3; ++f) {
    std::string name = "helicopter_spin_" + std::to_string(f) + ".png";
    if (!shot(name, "helicopter from the camera, rotor frame " + std::to_string(f),
              View{{0, -140, 1100}, {0, 20, 2300}, 0.25f}, [&] {
                s.Mesh("resque.x", {0, 50, 2300}, {7, 7, 7}, 3.14f);
                // The rotor keeps the offset used in the views above: (0, 62, 2290) less (0, 50,
                // 2300) is (0, 12, -10). Only its yaw grows with `f`, while the body stays still.
                s.Mesh("res_prop.x", {0, 62, 2290}, {7, 7, 7}, 3.14f + f * 1.0f);
              }))
      return false;
  }
  if (!shot("ice.png", "ice_1.x (tabular) and ice_2.x (peaks)",
            View{{0, -120, 0}, {0, -150, 1000}, 0.7854f}, [&] {
              // The dome sits at this view's eye and is drawn before the ice, since it writes no
              // depth.
              s.Mesh("skybox3.x", {0, -120, 0}, {1, 1, 1}, 0, true);
              s.Mesh("ice_1.x", {-260, -70, 1000}, {2.0f, 1.8f, 2.0f}, 0.3f);
              s.Mesh("ice_2.x", {260, -70, 1100}, {2.0f, 1.9f, 2.0f}, -0.4f);
            }))
    return false;
  // The ice from the sides the scene camera never shows: the floe's foot and slush ledge
  // at the waterline, and each iceberg near enough to judge its walls and top.
  const Vec3 floe{0, -180, 1500};
  if (!shot("floe_side.png", "floe from the side, at the waterline",
            View{{300, -190, 1280}, {0, -205, 1500}, 0.7f},
            [&] { s.Mesh("iceberg1.x", floe, {1, 1, 1}, 3.14f); }))
    return false;
  if (!shot("floe_above.png", "floe from above", View{{-120, 40, 1260}, {0, -190, 1500}, 0.7f},
            [&] { s.Mesh("iceberg1.x", floe, {1, 1, 1}, 3.14f); }))
    return false;
  const char* bergs[][2] = {{"ice_1.x", "ice_1.x (tabular), close"},
                            {"ice_2.x", "ice_2.x (peaks), close"}};
  for (int b = 0; b < 2; ++b) {
    std::string name = std::string("berg_") + std::to_string(b + 1) + ".png";
    if (!shot(name, bergs[b][1], View{{520, -80, -760}, {0, -110, 0}, 0.75f}, [&] {
          s.Mesh("skybox3.x", {520, -80, -760}, {1, 1, 1}, 0, true);
          s.Mesh(bergs[b][0], {0, -70, 0}, {2.0f, 1.9f, 2.0f}, 0.3f);
        }))
      return false;
    // From the scene camera, at the nearest the field sets a berg and turned both ways as
    // far as it turns them, so the walls it shows and the waterline can be judged.
    for (float yaw : {-0.5f, 0.5f}) {
      // The number is b + 1, which matches the digit in the model's own file name; the sign of the
      // yaw picks the suffix.
      std::string near = std::string("berg_") + std::to_string(b + 1) +
                         (yaw < 0 ? "_camera_left.png" : "_camera_right.png");
      const Vec3 camera{0, -140, 1100};
      if (!shot(near, std::string(bergs[b][0]) + " from the camera, turned " +
                          (yaw < 0 ? "-0.5" : "0.5"),
                View{camera, {0, -120, 2700}, 0.5f}, [&] {
                  s.Mesh("skybox3.x", camera, {1, 1, 1}, 0, true);
                  s.Mesh(bergs[b][0], {0, -70, 2700}, {2.0f, 1.9f, 2.0f}, yaw);
                }))
        return false;
    }
  }
  return true;
}

// Lays the shots out in a grid with their labels.
bool ContactSheet(const std::string& out, const std::vector<Shot>& shots, std::string* error) {
  const int cols = 4, tw = 400, th = 300, label = 24;
  // Rounds up so that a partly filled last row still gets its space: 13 shots give (13 + 3) / 4 =
  // 4 rows.
  int rows = (static_cast<int>(shots.size()) + cols - 1) / cols;
  Canvas sheet(cols * tw, rows * (th + label));
  sheet.Fill({0.12f, 0.13f, 0.15f, 1});
  for (std::size_t i = 0; i < shots.size(); ++i) {
    Image img;
    if (!ReadPngFile(out + "/" + shots[i].file, &img, error)) return false;
    int ox = static_cast<int>(i % cols) * tw, oy = static_cast<int>(i / cols) * (th + label);
    for (int y = 0; y < th; ++y)
      for (int x = 0; x < tw; ++x) {
        // Box filter 2 x 2 down to the thumbnail.
        float r = 0, g = 0, b = 0;
        for (int k = 0; k < 4; ++k) {
          // The low bit of `k` picks the column and the high bit the row of a 2 x 2 block. From an
          // 800 pixel wide picture, x = 10 reads columns 20 and 21. The clamp matters for pictures
          // no wider than the thumbnail, where the last column plus one would fall outside the
          // image.
          std::uint32_t sx = std::min<std::uint32_t>(img.width - 1, x * img.width / tw + (k & 1));
          std::uint32_t sy =
              std::min<std::uint32_t>(img.height - 1, y * img.height / th + (k >> 1));
          std::uint32_t p = img.argb[sy * img.width + sx];
          // 1020 is 4 * 255, so the four samples add up to their average in the range 0 to 1.
          r += ((p >> 16) & 255) / 1020.0f;
          g += ((p >> 8) & 255) / 1020.0f;
          b += (p & 255) / 1020.0f;
        }
        sheet.At(ox + x, oy + y) = {r, g, b, 1};
      }
    DrawText(&sheet, DefaultFontPath(), shots[i].label, 14, ox + 6, oy + th + 17,
             {0.9f, 0.9f, 0.9f, 1});
  }
  return WritePreviewPng(out + "/contact_sheet.png", sheet, error);
}

}  // namespace

// Renders one frame of the bear on its floe into memory instead of a file. With `withBear` false,
// camera, sky and floe stay the same and the clip, frame and choices go unused. Returns false with
// `error` set if the folder cannot be entered, a FatalError is thrown or no frame comes back. It
// changes the working directory of the whole process while it runs, so nothing else may rely on
// relative paths meanwhile.
bool RenderBearProbe(const std::string& packDir, bool withBear, int width, int height,
                     std::vector<std::uint32_t>* argb, std::string* error,
                     const std::vector<std::pair<int, int>>& choices, const std::string& clip,
                     float frame) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd) || chdir(packDir.c_str()) != 0) {
    *error = packDir + ": cannot enter the pack folder";
    return false;
  }
  bool ok = false;
  try {
    Studio s(width, height);
    const Vec3 camera{0, -140, 1100}, bear{0, -180, 1500};
    s.Begin(View{{camera.x, camera.y, camera.z}, {0, -130, 1500}, 0.7853982f}, 0xFF000000);
    s.Mesh("skybox3.x", camera, {1, 1, 1}, 0, true);
    s.Mesh("iceberg1.x", bear, {1, 1, 1}, 3.14f);
    if (withBear) s.Model("bear_intro.mdl", clip, frame, bear, {2, 2, 2}, 0, choices);
    s.Dev()->EndScene();
    s.Dev()->Present();
    std::uint32_t w = 0, h = 0;
    ok = s.Dev()->ReadFrame(argb, &w, &h);
    if (!ok) *error = "the device returned no frame";
  } catch (const FatalError& e) {
    *error = e.text();
  }
  if (chdir(cwd) != 0) std::perror("chdir");
  return ok;
}

int RenderCommand(const std::string& packDir, const std::string& outDir) {
  // The result is not checked, because an existing folder is fine; realpath decides whether there
  // is a usable path. Just one level is created, so a missing parent folder ends in the error
  // below.
  mkdir(outDir.c_str(), 0755);
  char buf[4096];
  // Makes the output path absolute before the change into the pack folder; a relative one would
  // otherwise point inside the pack.
  if (!realpath(outDir.c_str(), buf)) {
    std::fprintf(stderr, "%s: cannot create the folder\n", outDir.c_str());
    return 1;
  }
  std::string out = buf;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd) || chdir(packDir.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot enter the pack folder\n", packDir.c_str());
    return 1;
  }
  std::vector<Shot> shots;
  std::string error;
  bool ok = false;
  try {
    // The && chain stops at the first group that fails, and the order of the calls is the order of
    // the pictures on the contact sheet.
    ok = SceneShots(out, &shots, &error) && CloseShots(out, &shots, &error) &&
         FaceShots(out, &shots, &error) && PawShots(out, &shots, &error) &&
         ModelShots(out, &shots, &error);
  } catch (const FatalError& e) {
    error = e.text();
  }
  if (chdir(cwd) != 0) std::perror("chdir");
  // Runs only when every group succeeded. Being back in the starting folder does not matter to it
  // for the pictures, as `out` is absolute.
  if (ok) ok = ContactSheet(out, shots, &error);
  if (!ok) {
    std::fprintf(stderr, "render: %s\n", error.c_str());
    return 1;
  }
  std::printf("wrote %zu renders and contact_sheet.png into %s\n", shots.size(), out.c_str());
  return 0;
}

}  // namespace kv::assetgen
