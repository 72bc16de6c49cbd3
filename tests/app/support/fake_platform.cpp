// Fakes for the framework tests: see fake_platform.h.
#include "fake_platform.h"

#include <cstdio>
#include <cstdlib>

namespace kv::testing {

// Plays Direct3D, the mouse and the other platform services from plain data that a test sets
// beforehand. A test changes d3dTemplate, and each Direct3D the framework asks for is a copy of
// it, reachable through FakePlatform::d3d. Queries are answered from the hal or ref description
// that Of() picks, and CreateDevice logs the request before it hands out a RecordingDevice.
// Changes to the template after the copy was made do not reach that copy.
FakeDirect3D::FakeDirect3D() {
  hal.caps.deviceType = D3DDEVTYPE_HAL;
  hal.caps.caps2 = D3DCAPS2_CANRENDERWINDOWED;
  hal.caps.devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  ref.caps.deviceType = D3DDEVTYPE_REF;
  ref.caps.caps2 = D3DCAPS2_CANRENDERWINDOWED;
  modes = StandardModes();
}

Result FakeDirect3D::GetAdapterIdentifier(std::uint32_t, std::uint32_t,
                                          D3DADAPTER_IDENTIFIER8* out) const {
  *out = D3DADAPTER_IDENTIFIER8{};
  // The "%s" keeps a percent sign in the description from being read as a format. Text too long
  // for the field is cut and still ends in a NUL.
  std::snprintf(out->description, sizeof out->description, "%s", description.c_str());
  return S_OK;
}

Result FakeDirect3D::CheckDeviceMultiSampleType(std::uint32_t, D3DDEVTYPE type, D3DFORMAT format,
                                                bool, D3DMULTISAMPLE_TYPE samples) const {
  const FakeDeviceType& t = Of(type);
  // No multisampling is granted before the sets are consulted, even for a format listed in
  // noSamplesFor.
  if (samples == D3DMULTISAMPLE_NONE) return S_OK;
  return t.sampleCounts.count(samples) && !t.noSamplesFor.count(format) ? S_OK
                                                                         : D3DERR_NOTAVAILABLE;
}

Result FakeDirect3D::EnumAdapterModes(std::uint32_t, std::uint32_t mode,
                                      D3DDISPLAYMODE* out) const {
  // An index equal to the number of modes is already refused.
  if (mode >= modes.size()) return D3DERR_INVALIDCALL;
  *out = modes[mode];
  return S_OK;
}

Result FakeDirect3D::GetAdapterDisplayMode(std::uint32_t, D3DDISPLAYMODE* out) const {
  *out = desktop;
  return S_OK;
}

Result FakeDirect3D::CheckDeviceType(std::uint32_t, D3DDEVTYPE type, D3DFORMAT display,
                                     D3DFORMAT back, bool) const {
  const FakeDeviceType& t = Of(type);
  // The back buffer must have exactly the display's format. The windowed flag is ignored, so both
  // kinds get the same answer.
  if (!t.offered || !t.displayFormats.count(display) || display != back) return D3DERR_NOTAVAILABLE;
  return S_OK;
}

Result FakeDirect3D::CheckDeviceFormat(std::uint32_t, D3DDEVTYPE type, D3DFORMAT, std::uint32_t,
                                       D3DRESOURCETYPE, D3DFORMAT check) const {
  // Usage and resource type are not looked at: whatever the query is for, only membership in
  // depthFormats decides.
  return Of(type).depthFormats.count(check) ? S_OK : D3DERR_NOTAVAILABLE;
}

Result FakeDirect3D::CheckDepthStencilMatch(std::uint32_t, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                            D3DFORMAT, D3DFORMAT depth) const {
  const FakeDeviceType& t = Of(type);
  // Comes before the membership test, so that a depth format CheckDeviceFormat accepts can still
  // fail to match this adapter format.
  if (t.depthMismatchFor.count(adapterFormat)) return D3DERR_NOTAVAILABLE;
  return t.depthFormats.count(depth) ? S_OK : D3DERR_NOTAVAILABLE;
}

Result FakeDirect3D::GetDeviceCaps(std::uint32_t, D3DDEVTYPE type, D3DCAPS8* out) const {
  *out = Of(type).caps;
  return S_OK;
}

Result FakeDirect3D::CreateDevice(std::uint32_t, D3DDEVTYPE type, Window*, std::uint32_t,
                                  D3DPRESENT_PARAMETERS* params, std::unique_ptr<Device>* out) {
  // Logged before the result is known. A failed attempt therefore appears in createParams and
  // createdTypes but not in created, and indices of the lists can differ after a failure.
  createParams.push_back(*params);
  createdTypes.push_back(type);
  const Result r = Of(type).createResult;
  if (Failed(r)) return r;
  auto device = std::make_unique<RecordingDevice>(*params, type);
  // A borrowed pointer: it dangles once the receiver destroys the device.
  created.push_back(device.get());
  *out = std::move(device);
  return S_OK;
}

bool FakeMouse::GetState(MouseState2* state) {
  // A used-up script still reads successfully but leaves *state as the caller passed it.
  if (script_->empty()) return true;
  *state = script_->front();
  script_->erase(script_->begin());
  return true;
}

std::unique_ptr<MouseDevice> FakeInput::CreateMouse(Window*) {
  // Counts requests, including those answered with no mouse.
  ++miceCreated;
  if (!hasMouse) return nullptr;
  // The mouse reads from this object's own script, so the FakeInput must outlive it.
  return std::make_unique<FakeMouse>(&mouseScript);
}

FakePlatform::FakePlatform() : d3dTemplate(std::make_shared<FakeDirect3D>()) {
  // Windows come from SDL's dummy driver: no display needed.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
}

AppPlatform FakePlatform::Make() {
  AppPlatform p;
  // Captures this, so the FakePlatform must stay alive and in place for as long as the callback
  // may run. The local d3d hides the member, hence this->d3d.
  p.createDirect3D = [this]() {
    auto d3d = std::make_unique<FakeDirect3D>(*d3dTemplate);
    this->d3d = d3d.get();
    return d3d;
  };
  p.messages = boxes;
  p.input = input;
  p.registry = std::make_shared<Registry>();
  // The timer callback holds its own shared pointer and does not depend on this object.
  auto t = timer;
  p.frameTimer = [t](TimerCommand c) { return t->Command(c); };
  return p;
}

std::vector<D3DDISPLAYMODE> StandardModes() {
  std::vector<D3DDISPLAYMODE> m;
  // Modes are grouped by format: indices 0 to 2 are X8R8G8B8 and 3 to 5 are R5G6B5, so index 3 is
  // 640x480 in 16 bits.
  for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    m.push_back({640, 480, 60, f});
    m.push_back({800, 600, 60, f});
    m.push_back({1024, 768, 60, f});
  }
  return m;
}

}  // namespace kv::testing
