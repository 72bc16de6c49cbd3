// Fuzzes the texture loader over any image file: format detection, decoding, colour
// key, resizing to the sizes and mip chains the input picks, and the texture's
// creation on a recording device. Bad files must be refused with a message.
// Depends on platform/d3dx (CreateTextureFromFileInMemoryEx) and RecordingDevice.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "platform/d3dx/texture_from_file.h"
#include "platform/recording_device.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::fuzz::Choices pick(data, size);
  static const std::uint32_t kSides[] = {kv::D3DX_DEFAULT, 0, 1, 3, 16, 64, 300};
  static const std::uint32_t kFilters[] = {kv::D3DX_DEFAULT, kv::D3DX_FILTER_NONE,
                                           kv::D3DX_FILTER_POINT, kv::D3DX_FILTER_LINEAR,
                                           kv::D3DX_FILTER_TRIANGLE, kv::D3DX_FILTER_BOX};
  static const kv::D3DFORMAT kFormats[] = {kv::D3DFMT_UNKNOWN, kv::D3DFMT_A8R8G8B8,
                                           kv::D3DFMT_X8R8G8B8, kv::D3DFMT_R5G6B5,
                                           kv::D3DFMT_A4R4G4B4, kv::D3DFMT_A1R5G5B5};
  const std::uint32_t width = kSides[pick.Below(7)];
  const std::uint32_t height = kSides[pick.Below(7)];
  const std::uint32_t mips = pick.Below(4) == 0 ? kv::D3DX_DEFAULT : pick.Below(5);
  const std::uint32_t filter = kFilters[pick.Below(6)];
  const std::uint32_t mipFilter = kFilters[pick.Below(6)];
  const kv::D3DFORMAT format = kFormats[pick.Below(6)];
  const kv::ArgbColour key = pick.Below(2) ? 0 : 0xff000000u | static_cast<std::uint32_t>(pick.Next());
  kv::RecordingDevice& device = kv::fuzz::QuietDevice();
  kv::D3DXIMAGE_INFO info;
  std::unique_ptr<kv::Texture> texture;
  std::string error;
  const kv::Result r = kv::CreateTextureFromFileInMemoryEx(
      &device, data, size, "fuzz.img", width, height, mips, 0, format, kv::D3DPOOL_MANAGED, filter,
      mipFilter, key, &info, &texture, &error);
  if (r >= 0 && !texture) __builtin_trap();
  if (r < 0 && error.empty()) __builtin_trap();
  return 0;
}
