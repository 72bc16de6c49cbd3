// The device front starts in the platform's default state and logs every call.
#include <gtest/gtest.h>

#include "platform/recording_device.h"

namespace kv {
namespace {

TEST(DeviceState, StartsInPlatformDefaults) {
  RecordingDevice device;
  const DeviceState& s = device.State();
  EXPECT_EQ(s.Rs(D3DRS_CULLMODE), D3DCULL_CCW);
  EXPECT_EQ(s.Rs(D3DRS_ZFUNC), D3DCMP_LESSEQUAL);
  EXPECT_EQ(s.Rs(D3DRS_ZENABLE), 1u);  // the default parameters ask for a depth buffer
  EXPECT_EQ(s.Rs(D3DRS_LIGHTING), 1u);
  EXPECT_EQ(s.Rs(D3DRS_DIFFUSEMATERIALSOURCE), D3DMCS_COLOR1);
  EXPECT_EQ(s.Rs(D3DRS_AMBIENTMATERIALSOURCE), D3DMCS_MATERIAL);
  EXPECT_EQ(s.Tss(0, D3DTSS_COLOROP), D3DTOP_MODULATE);
  EXPECT_EQ(s.Tss(0, D3DTSS_ALPHAOP), D3DTOP_SELECTARG1);
  // A disabled colour operation ends the texture cascade, so by default stage 0 alone shapes the
  // pixel.
  EXPECT_EQ(s.Tss(1, D3DTSS_COLOROP), D3DTOP_DISABLE);
  EXPECT_EQ(s.Tss(0, D3DTSS_ADDRESSU), D3DTADDRESS_WRAP);
}

TEST(DeviceState, ResetRestoresDefaultsAndLogs) {
  RecordingDevice device;
  // Moves culling off its default first; otherwise the check after Reset would pass even if Reset
  // restored nothing.
  device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device.Reset(RecordingDevice::DefaultParameters());
  EXPECT_EQ(device.State().Rs(D3DRS_CULLMODE), D3DCULL_CCW);
  // One entry for SetRenderState and one for Reset, so constructing the device logs nothing.
  ASSERT_EQ(device.log.size(), 2u);
  EXPECT_EQ(device.log[0], "SetRenderState(D3DRS_CULLMODE, 1)");
  EXPECT_EQ(device.resets, 1);
}

TEST(DeviceState, DrawOutsideTheStreamIsRefused) {
  RecordingDevice device;
  std::unique_ptr<VertexBuffer> vb;
  // 72 bytes at the stride of 24 set below hold exactly three vertices, enough for one triangle.
  ASSERT_EQ(device.CreateVertexBuffer(24 * 3, 0, 0x142, D3DPOOL_SYSTEMMEM, &vb), S_OK);
  device.SetStreamSource(0, vb.get(), 24);
  EXPECT_EQ(device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), S_OK);
  // Starting at vertex 1, the triangle needs vertices 1 to 3 and would read to byte 96 of 72.
  EXPECT_LT(device.DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), 0);
  EXPECT_EQ(device.draws.size(), 1u);
}

}  // namespace
}  // namespace kv
