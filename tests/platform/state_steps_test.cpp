// A table of state steps reaches the device as exactly its steps, in order.
#include "platform/state_steps.h"

#include <gtest/gtest.h>

#include "platform/recording_device.h"

namespace kv {
namespace {

// Runs constant step tables through ApplyStateSteps on a recording device and compares either the
// call log or the state that results. Fixed steps carry their own value, while the FromDraw steps
// and the two binds take theirs from a DrawInputs that the caller may leave out. Where the log is
// compared, it is cleared after the setup calls so that the table's own calls stand alone.
TEST(StateSteps, EveryKindOfStepMakesItsOneCallInTableOrder) {
  RecordingDevice device;
  std::unique_ptr<VertexBuffer> buffer;
  // 96 bytes hold four vertices of 24 bytes, the stride used below.
  ASSERT_EQ(device.CreateVertexBuffer(96, 0, 0x142, D3DPOOL_SYSTEMMEM, &buffer), S_OK);
  std::unique_ptr<Texture> texture;
  ASSERT_EQ(device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
  // The recorder prints this name for the bound texture.
  texture->debugName = "sheet";
  static constexpr StateStep kTable[] = {
      Rs(D3DRS_ZENABLE, 0),
      Tss(D3DTSS_COLOROP, D3DTOP_MODULATE2X),
      VertexFormat(0x144),
      BindTexture(),
      BindStream(),
      Rs(D3DRS_ZENABLE, 1),  // a repeat is sent again, not filtered
  };
  DrawInputs in;
  in.texture = texture.get();
  in.stream = buffer.get();
  in.streamStride = 24;
  device.log.clear();
  ApplyStateSteps(&device, kTable, in);
  // State names are logged as words but values as numbers, so D3DTOP_MODULATE2X shows up as 5.
  const std::vector<std::string> expected = {
      "SetRenderState(D3DRS_ZENABLE, 0)",
      "SetTextureStageState(0, D3DTSS_COLOROP, 5)",
      "SetVertexShader(0x144)",
      "SetTexture(0, sheet)",
      "SetStreamSource(0, buffer, 24)",
      "SetRenderState(D3DRS_ZENABLE, 1)",
  };
  EXPECT_EQ(device.log, expected);
}

TEST(StateSteps, SlotsTakeTheDrawsValueAndOnlyTheirOwn) {
  // The second argument is an index into DrawInputs::values. Slot 1 is used before slot 0, so
  // reading the slots in table order would swap the two values and fail.
  static constexpr StateStep kTable[] = {
      RsFromDraw(D3DRS_SRCBLEND, 1),
      Rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
      TssFromDraw(D3DTSS_ALPHAOP, 0),
  };
  RecordingDevice device;
  DrawInputs in;
  in.values[0] = D3DTOP_MODULATE4X;
  in.values[1] = D3DBLEND_ONE;
  ApplyStateSteps(&device, kTable, in);
  EXPECT_EQ(device.State().Rs(D3DRS_SRCBLEND), std::uint32_t{D3DBLEND_ONE});
  EXPECT_EQ(device.State().Rs(D3DRS_DESTBLEND), std::uint32_t{D3DBLEND_INVSRCALPHA});
  EXPECT_EQ(device.State().Tss(0, D3DTSS_ALPHAOP), std::uint32_t{D3DTOP_MODULATE4X});
}

TEST(StateSteps, WithoutInputsBindsUnbindAndSlotsReadZero) {
  static constexpr StateStep kTable[] = {BindTexture(), RsFromDraw(D3DRS_ZWRITEENABLE, 0)};
  RecordingDevice device;
  // Starting from 1 makes the zero of the unfilled slot a real change.
  device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
  device.log.clear();
  ApplyStateSteps(&device, kTable);
  const std::vector<std::string> expected = {"SetTexture(0, null)",
                                             "SetRenderState(D3DRS_ZWRITEENABLE, 0)"};
  EXPECT_EQ(device.log, expected);
}

}  // namespace
}  // namespace kv
