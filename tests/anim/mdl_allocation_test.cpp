// A frame of an animated model allocates nothing: stepping, updating, decoding the bones
// and drawing all work in the instance, the shared scratch and the vertex buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "anim/support/model_fixture.h"
#include "assets/current_texture_name.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace kv {
namespace {

using namespace kv::test;

// Keeps state like any device and draws nothing, so only the model's own work is counted.
class QuietDevice : public RecordingDevice {
 protected:
  Result Draw(const DrawCall&) override { return 0; }
};

TEST(MdlAllocation, AFrameAllocatesNothing) {
  FixtureModel m = TwoBoneModel();
  m.textures[0].name = "a_texture_name_longer_than_short_strings.png";
  m.sequences[0].blendCount = 2;  // two sets decoded and blended
  m.sequences[0].streams.push_back(m.sequences[0].streams[0]);
  ModelWorld world;
  world.folder.Write("m.mdl", m.Write());
  QuietDevice device;
  device.SetCallLog(nullptr);
  ScopedDirectory root(world.folder.Root());
  const long atStart = allocations.load();
  MdlModel model(ModelContext{world.cache, world.textures, &device}, "m.mdl", 0, 0, 0);
  ModelDrawScratch scratch;
  CurrentTextureName current;
  model.DrawModel(&device, world.textures, current, scratch);  // records the texture name

  ASSERT_GT(allocations.load(), atStart);  // loading does allocate: the count works
  const long before = allocations.load();
  for (int frame = 0; frame < 50; ++frame) {
    model.StepAnimation(0.04f);
    model.UpdateModel(0.04f);
    model.DrawModel(&device, world.textures, current, scratch);
  }
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_TRUE(model.Wrapped() || model.Frame() > 0.0f);
}

}  // namespace
}  // namespace kv
