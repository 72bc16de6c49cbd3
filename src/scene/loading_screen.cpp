// Loading screen and overlay quads: see loading_screen.h.
#include "scene/loading_screen.h"

#include "assets/scoped_directory.h"
#include "assets/texture_cache.h"
#include "platform/device.h"
#include "scene/draw_recipes.h"

namespace kv {

// Places textured rectangles on the screen and builds the loading frame from two of them. Set
// stores the description and sees that the texture is in the pool, Corners turns centre and half
// sizes into scaled vertices, and Draw finds the texture by name and submits the strip between
// set-up and restore states. Set must come before Draw, since a new quad is invisible.
// LoadingScreen makes its quads afresh on every call, so only the pooled textures outlast the
// frame.
void OverlayQuad::Set(const Setup& s, TextureCache& pool, Device* device) {
  halfWidth = s.halfWidth;
  halfHeight = s.halfHeight;
  x = s.x;
  depth = s.depth;
  y = s.y;
  colour = s.colour;
  textureName = s.texture;
  mipFilter = s.mipFilter;
  minFilter = s.minFilter;
  magFilter = s.magFilter;
  rightAxis[0] = 1, rightAxis[1] = 0, rightAxis[2] = 0;
  upAxis[0] = 0, upAxis[1] = 1, upAxis[2] = 0;
  topV = 0.001f, bottomV = 0.999f, leftU = 0.001f, rightU = 0.999f;
  visible = true;
  // A found index lies below Count, so a name is loaded once and later calls return here until the
  // pool is emptied.
  if (pool.FindIndex(textureName) < pool.Count()) return;
  ScopedDirectory textures("textures");
  pool.LoadWithFormat(textureName, device, s.mipLevels, s.format);
}

void OverlayQuad::Corners(ScreenScale scale, ScreenVertex out[4]) const {
  const std::uint32_t argb = PackArgb(colour);
  const float left = (x - halfWidth) * scale.sx, right = (x + halfWidth) * scale.sx;
  const float top = (y - halfHeight) * scale.sy, bottom = (y + halfHeight) * scale.sy;
  out[0] = {left, top, depth, 1.0f, argb, leftU, topV};
  out[1] = {right, top, depth, 1.0f, argb, rightU, topV};
  out[2] = {left, bottom, depth, 1.0f, argb, leftU, bottomV};
  out[3] = {right, bottom, depth, 1.0f, argb, rightU, bottomV};
}

void OverlayQuad::Draw(Device* device, const TextureCache& pool, ScreenScale scale) const {
  if (!visible) return;
  ScreenVertex quad[4];
  Corners(scale, quad);
  DrawInputs in;
  in.values[kOverlayMipFilter] = mipFilter;
  in.values[kOverlayMinFilter] = minFilter;
  in.values[kOverlayMagFilter] = magFilter;
  // Looking the name up at each draw means the quad keeps no texture pointer that emptying the
  // pool would leave dangling.
  in.texture = pool.At(pool.FindIndex(textureName));
  ApplyStateSteps(device, kOverlayQuadStates, in);
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
  // Only blending and the two depth states are put back; lighting stays off and the filters,
  // texture stage operations and vertex format stay as the quad set them.
  ApplyStateSteps(device, kOverlayQuadRestore);
}

void LoadingScreen(Device* device, TextureCache& screenTextures, ScreenScale scale,
                   const std::string& pictureName, float progress) {
  if (!device) return;
  OverlayQuad picture, line;
  // The values go by position as x, depth, y, so 0.9 is the depth. The picture covers 0 to 1000
  // across and 0 to 748 down in virtual units.
  picture.Set({500,
               0.9f,
               374,
               500,
               374,
               pictureName,
               {255, 255, 255, 255},
               D3DTEXF_LINEAR,
               D3DTEXF_LINEAR,
               D3DTEXF_LINEAR,
               1,
               D3DFMT_R8G8B8},
              screenTextures, device);
  // The line grows to the right from x = 667 and shows its texture up to the fraction done.
  line.Set({667 + 158 * progress,
            0.9f,
            725,
            158 * progress,
            7,
            "load_line.jpg",
            {255, 255, 255, 150},
            D3DTEXF_LINEAR,
            D3DTEXF_LINEAR,
            D3DTEXF_LINEAR,
            0,
            D3DFMT_R8G8B8},
           screenTextures, device);
  // Must follow Set, which resets the texture edges. At progress 0.5 the centre is 746 and the
  // half width 79, so the line runs from 667 to 825 and shows the left half of its texture.
  line.rightU = progress;

  device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
  device->BeginScene();
  picture.Draw(device, screenTextures, scale);
  // Depth testing is off for both quads, so the line shows over the picture only because it is
  // drawn second.
  line.Draw(device, screenTextures, scale);
  device->EndScene();
  device->Present();
}

}  // namespace kv
