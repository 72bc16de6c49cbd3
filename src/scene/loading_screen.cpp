// Loading screen and overlay quads: see loading_screen.h.
#include "scene/loading_screen.h"

#include "assets/scoped_directory.h"
#include "assets/texture_cache.h"
#include "platform/device.h"

namespace kv {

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
  device->SetRenderState(D3DRS_ZENABLE, 0);
  device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  device->SetRenderState(D3DRS_LIGHTING, 0);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_FOGENABLE, 0);
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, mipFilter);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, minFilter);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, magFilter);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  device->SetTexture(0, pool.At(pool.FindIndex(textureName)));
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  device->SetRenderState(D3DRS_ZENABLE, 1);
}

void LoadingScreen(Device* device, TextureCache& screenTextures, ScreenScale scale,
                   const std::string& pictureName, float progress) {
  if (!device) return;
  OverlayQuad picture, line;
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
  line.rightU = progress;

  device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
  device->BeginScene();
  picture.Draw(device, screenTextures, scale);
  line.Draw(device, screenTextures, scale);
  device->EndScene();
  device->Present();
}

}  // namespace kv
