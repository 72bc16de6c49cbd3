// Shared small routines: see framework_utils.h.
#include "app/framework_utils.h"

#include <cstring>
#include <string>

namespace kv {

// Helpers that fill a material, read a registry text into a fixed buffer and draw a quad; they
// share no state.
void SetDiffuseAmbientMaterial(D3DMATERIAL8* material, float r, float g, float b, float a) {
  *material = D3DMATERIAL8{};
  material->diffuse = ColourValue{r, g, b, a};
  material->ambient = ColourValue{r, g, b, a};
}

Result ReadRegistryString(const Registry& key, const char* valueName, char* buffer,
                          std::size_t bufferSize, const char* defaultText) {
  if (buffer == nullptr || bufferSize == 0) return S_OK;
  std::string value;
  const char* text = defaultText ? defaultText : "";
  // The terminator counts too: an 8-character value needs a 9-byte buffer. The text pointer then
  // borrows from value, which is declared outside the branch to outlive the copy.
  if (valueName && key.Read(valueName, &value) && value.size() + 1 <= bufferSize)
    text = value.c_str();
  // A default longer than the buffer is cut rather than written past its end.
  const std::size_t n = std::min(std::strlen(text), bufferSize - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return S_OK;
}

Result DrawQuadStrip(Device* device, QuadVertex v0, QuadVertex v1, QuadVertex v2, QuadVertex v3) {
  const QuadVertex v[4] = {v0, v1, v2, v3};
  // The 2 counts triangles, not vertices: v0, v1, v2 and then v1, v2, v3.
  return device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(QuadVertex));
}

}  // namespace kv
