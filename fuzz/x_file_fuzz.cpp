// Fuzzes the X-file reader, text and binary (and their compressed forms), through the
// whole mesh load: parsing, triangle splitting, normals, attribute sort and the vertex
// and index buffers on a recording device. Bad files must come back as an error code
// with a message, never a crash, a hang or a leak.
// Depends on platform/d3dx (LoadMeshFromXInMemory) and RecordingDevice.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/d3dx/load_mesh_from_x.h"
#include "platform/d3dx/mesh.h"
#include "platform/recording_device.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::RecordingDevice& device = kv::fuzz::QuietDevice();
  std::vector<kv::XMaterial> materials;
  std::unique_ptr<kv::Mesh> mesh;
  std::string error;
  kv::XLoadSummary summary;
  const kv::Result r = kv::LoadMeshFromXInMemory(data, size, kv::D3DXMESH_SYSTEMMEM, &device,
                                                 &materials, &mesh, &error, &summary);
  if (r >= 0 && !mesh) __builtin_trap();  // success must hand back a mesh
  if (r < 0 && error.empty()) __builtin_trap();  // a refusal must say why
  return 0;
}
