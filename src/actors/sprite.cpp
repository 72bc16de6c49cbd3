// Sprites: see sprite.h.
#include "actors/sprite.h"

#include <string>

#include "actors/draw_recipes.h"
#include "assets/current_texture_name.h"
#include "assets/scoped_directory.h"
#include "assets/texture_cache.h"
#include "platform/device.h"

namespace kv {

// Builds, ages and draws one textured quad. The constructor copies the setup, makes the frame
// names and loads their textures; Update then moves the sprite, changes its colour and steps its
// frame until fading or the loop count clears alive, after which updates and draws return at once.
// Both draws share one path: corners from BuildQuad, device states from StateInputs, then
// BindAndDraw. That last step reads and updates the scene's current texture name, so consecutive
// draws of the same texture bind it once.
Sprite::Sprite(const SceneContext& ctx, const SpriteSetup& s)
    : depthTest(s.depthTest),
      colour(s.colour),
      colourRate(s.colourRate),
      srcBlend(s.srcBlend),
      destBlend(s.destBlend),
      alphaOp(s.alphaOp),
      colourOp(s.colourOp),
      halfWidth(s.halfWidth),
      halfHeight(s.halfHeight),
      frameCount(s.frameCount),
      frameTime(s.frameTime),
      loops(s.loops),
      ctx_(&ctx) {
  transform.position = s.position;
  transform.SetMotion(s.motionDirection, s.motionSpeed, s.motionDamping);
  // A single frame has no number in its name; with base "puff", extension "tga" and three frames
  // the names are puff0.tga, puff1.tga and puff2.tga.
  if (frameCount < 2) {
    frameNames.push_back(s.baseName + "." + s.extension);
  } else {
    for (int i = 0; i < frameCount; ++i)
      frameNames.push_back(s.baseName + std::to_string(i) + "." + s.extension);
  }
  // The frame-name field holds 29 characters; longer names are cut, as stored.
  for (std::string& name : frameNames)
    if (name.size() > kMaxFrameName) name.resize(kMaxFrameName);
  // Loading comes after the cut, because the pool is both filled and searched with the shortened
  // names.
  LoadFrames();
}

void Sprite::LoadFrames() {
  TextureCache* pool = ctx_->meshTextures;
  frameTextures.clear();
  // Without a pool the index list stays empty, and BindAndDraw then binds a null texture.
  if (!pool) return;
  {
    ScopedDirectory textures("textures");
    for (const std::string& name : frameNames) pool->Load(name, ctx_->device);
  }
  // One index per name, in the same order, so the frame number can index both lists.
  for (const std::string& name : frameNames) frameTextures.push_back(pool->FindIndex(name));
}

void Sprite::ReloadTextures() {
  LoadFrames();
}

void Sprite::Update(float dt) {
  if (!alive) return;
  if (halfWidth < 0.01f) halfWidth = 0.01f;
  if (halfHeight < 0.01f) halfHeight = 0.01f;
  transform.Move(dt);
  AddClamped(colour, colourRate.r * dt, colourRate.g * dt, colourRate.b * dt, colourRate.a * dt);
  if (colour.a <= 0) alive = false;
  frameTimer += dt;
  if (frameTimer > frameTime) {
    // The timer restarts from zero and the excess is dropped, so one update advances at most one
    // frame however large dt is.
    frameTimer = 0;
    frame += 1;
    if (frame >= frameCount) {
      frame = 0;
      // Counted at the end of each pass through the frames: 2 plays twice, while 1 and 0 both end
      // after the first pass. From 9999 up the count is left alone and the sprite repeats.
      if (loops < 9999) loops -= 1;
      if (loops < 1) alive = false;
    }
  }
}

void Sprite::BuildQuad(const Vec3& x, const Vec3& y, SpriteVertex out[4]) const {
  const Vec3 p = transform.position;
  const Vec3 xw = x * halfWidth;
  const Vec3 yh = y * halfHeight;
  const std::uint32_t argb = PackArgb(colour);
  // Strip order: the first three corners form one triangle and the last three the other, so the uv
  // rows below must keep the same order.
  const Vec3 corners[4] = {p + xw + yh, p - xw + yh, p + xw - yh, p - xw - yh};
  const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i)
    out[i] = {corners[i].x, corners[i].y, corners[i].z, argb, uv[i][0], uv[i][1]};
}

DrawInputs Sprite::StateInputs() const {
  DrawInputs in;
  in.values[kSpriteDepth] = depthTest ? 1 : 0;
  in.values[kSpriteSrcBlend] = srcBlend;
  in.values[kSpriteDestBlend] = destBlend;
  in.values[kSpriteColourOp] = colourOp;
  in.values[kSpriteAlphaOp] = alphaOp;
  return in;
}

// Binds the current frame's texture unless it is the one last bound, then draws.
void Sprite::BindAndDraw(Device* device, const SpriteVertex quad[4]) {
  // A frame number outside the name list leaves whatever texture is already bound.
  if (frame >= 0 && frame < static_cast<int>(frameNames.size())) {
    const std::string& name = frameNames[frame];
    CurrentTextureName* current = ctx_->currentTexture;
    if (!current || !current->Equals(name)) {
      Texture* texture = nullptr;
      if (ctx_->meshTextures && frame < static_cast<int>(frameTextures.size()))
        texture = ctx_->meshTextures->At(frameTextures[frame]);
      device->SetTexture(0, texture);
      // The name is recorded even when the texture is null, so the next draw with this name skips
      // the bind as well.
      if (current) current->Set(name);
    }
  }
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex));
}

void Sprite::DrawFacing(const Transform& camera, Device* device) {
  if (!alive) return;
  Transform facing;
  facing.position = transform.position;
  Vec3 level = camera.position;
  level.y = transform.position.y;
  facing.TurnToward(facing.axisZ, level);            // turn in the horizontal plane
  facing.TurnToward(facing.axisZ, camera.position);  // then tilt toward the camera
  SpriteVertex quad[4];
  BuildQuad(facing.axisX, facing.axisY, quad);

  ApplyStateSteps(device, kFacingSpriteStates, StateInputs());
  BindAndDraw(device, quad);
}

void Sprite::DrawFixed(Device* device) {
  if (!alive) return;
  const Transform own = transform;
  SpriteVertex quad[4];
  BuildQuad(own.axisX, own.axisY, quad);

  ApplyStateSteps(device, kFixedSpriteStates, StateInputs());
  BindAndDraw(device, quad);
}

}  // namespace kv
