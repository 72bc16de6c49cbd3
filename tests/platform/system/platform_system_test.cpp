// The SDL platform layer on the headless driver: registry files, formats, letterbox, web
// addresses, message-box text, window messages and the headless Direct3D object.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/system/direct3d_sdl.h"
#include "platform/system/display_modes.h"
#include "platform/system/letterbox.h"
#include "platform/system/message_box.h"
#include "platform/system/registry.h"
#include "platform/system/shell_open.h"
#include "platform/system/video.h"
#include "platform/system/window.h"

namespace kv {
namespace {

// Checks the platform layer in two parts: plain functions judged by what they return, and window
// and Direct3D objects that run on SDL's dummy video driver, chosen by the Headless fixture.
// Registry tests write their input with WriteFile, which returns the path, and remove the files at
// the end. The window tests empty the message queue first, then post or push and read back with
// PeekMessage, so that nothing left from creation is compared.
std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = std::string(KELVARA_BUILD_DIR) + "/" + name;
  std::ofstream(path) << text;
  return path;
}

TEST(Registry, UserFileWinsAndUnknownNamesAreMissing) {
  const std::string defaults =
      WriteFile("registry_defaults.test", "# defaults\ninit_in=/usr/share/kelvara\nother=1\n");
  // Odd lines on purpose: a blank one, spaces around the name, a carriage return before the line
  // feed, a line without an equals sign and one with an empty name.
  const std::string user = WriteFile("registry_user.test",
                                     "\n  init_in = /home/me/assets dir\r\nnot a value line\n=x\n");
  const Registry r = Registry::Load(user, defaults);
  std::string v;
  ASSERT_TRUE(r.Read("init_in", &v));
  // The name is trimmed but the space after the equals sign stays in the value; the carriage
  // return does not.
  EXPECT_EQ(v, " /home/me/assets dir");  // the value runs to the end of its line
  // The fallback works name by name: the user file lacks this one, so the defaults supply it.
  ASSERT_TRUE(r.Read("other", &v));
  EXPECT_EQ(v, "1");
  EXPECT_FALSE(r.Read("missing", &v));
  // The line "=x" must not create a value under the empty name.
  EXPECT_FALSE(r.Read("", &v));
  // A path that does not exist and an empty path still give a usable registry that holds nothing.
  const Registry none = Registry::Load("/nonexistent/registry", "");
  EXPECT_FALSE(none.Read("init_in", &v));
  std::remove(defaults.c_str());
  std::remove(user.c_str());
}

// An editor's byte-order mark must not hide the first name; a user file that cannot be
// read (here a folder) leaves the defaults in force and is named.
TEST(Registry, ByteOrderMarkAndUnusableFiles) {
  // The last hex escape ends at the i, which is no hex digit; a name starting with a to f would be
  // swallowed by it.
  const std::string user = WriteFile("registry_bom.test", "\xEF\xBB\xBFinit_in=/my/pack\n");
  std::string v;
  ASSERT_TRUE(Registry::Load(user, "").Read("init_in", &v));
  EXPECT_EQ(v, "/my/pack");
  EXPECT_TRUE(Registry::Load(user, "").Problems().empty());
  std::remove(user.c_str());

  const std::string defaults = WriteFile("registry_defaults2.test", "init_in=/usr/share/kelvara\n");
  // The build folder itself is passed as the user file, which makes it unreadable as a file.
  const Registry r = Registry::Load(KELVARA_BUILD_DIR, defaults);
  ASSERT_TRUE(r.Read("init_in", &v));
  EXPECT_EQ(v, "/usr/share/kelvara");
  EXPECT_EQ(r.Problems(), std::vector<std::string>{std::string(KELVARA_BUILD_DIR) +
                                                   ": not a regular file"});
  // A user file that simply does not exist is no problem to report, unlike one that exists but
  // cannot be used.
  EXPECT_TRUE(Registry::Load("/nonexistent/registry", "").Problems().empty());
  std::remove(defaults.c_str());
}

TEST(Registry, UserFileLocation) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  // Copied into a string, because setenv may invalidate the text that getenv pointed to.
  const std::string saved = oldXdg ? oldXdg : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(UserRegistryPath(), "/cfg/kelvara/registry");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  setenv("HOME", "/home/me", 1);
  EXPECT_EQ(UserRegistryPath(), "/home/me/.config/kelvara/registry");
  if (oldXdg)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  // This test program has no kelvara.registry beside it, as an installed program has not.
  const std::string defaults = DefaultsRegistryPath();
  const std::string installed = "/../share/kelvara/registry";
  // Without this check a shorter path would make the unsigned subtraction wrap and substr throw.
  ASSERT_GE(defaults.size(), installed.size());
  // The start of the path depends on where the test program lies, so the end alone is compared.
  EXPECT_EQ(defaults.substr(defaults.size() - installed.size()), installed);
}

TEST(Letterbox, KeepsTheAspectAndCentres) {
  struct Case {
    std::uint32_t fw, fh;
    int tw, th;
    PixelRect expect;
  };
  // The smaller of the two ratios sets the scale. For 800 x 600 in 1920 x 1080 they are 2.4 and
  // 1.8, so the picture becomes 1440 x 1080 with (1920 - 1440) / 2 = 240 pixels to its left. A
  // frame without width gives an empty rectangle.
  const Case cases[] = {
      {800, 600, 1024, 768, {0, 0, 1024, 768}},
      {800, 600, 1920, 1080, {240, 0, 1440, 1080}},
      {1024, 768, 1024, 1280, {0, 256, 1024, 768}},
      {640, 480, 640, 480, {0, 0, 640, 480}},
      {0, 480, 640, 480, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const PixelRect r = LetterboxRect(c.fw, c.fh, c.tw, c.th);
    EXPECT_EQ(r.x, c.expect.x) << c.tw << "x" << c.th;
    EXPECT_EQ(r.y, c.expect.y);
    EXPECT_EQ(r.width, c.expect.width);
    EXPECT_EQ(r.height, c.expect.height);
  }
}

TEST(ShellOpen, OnlyPlainWebAddresses) {
  EXPECT_TRUE(IsWebAddress("https://kelvara.example.org/"));
  EXPECT_TRUE(IsWebAddress("http://example.org/a?b=c&d"));
  EXPECT_FALSE(IsWebAddress("--help"));
  EXPECT_FALSE(IsWebAddress("file:///etc/passwd"));
  // The right scheme is not enough: a space or a line break further on also refuses the address.
  EXPECT_FALSE(IsWebAddress("https://a b"));
  EXPECT_FALSE(IsWebAddress("https://a\nb"));
  EXPECT_FALSE(OpenWebAddress("; rm -rf /"));
}

TEST(MessageBox, StandardErrorCopyNamesCaptionAndSeverity) {
  // A line feed is added at the end when the text lacks one, and the next case shows that an
  // existing one is not doubled.
  EXPECT_EQ(MessageBoxLog("Kelvara", "Line one\nline two", MessageIcon::Error),
            "Kelvara [error]:\nLine one\nline two\n");
  EXPECT_EQ(MessageBoxLog("Kelvara", "x\n", MessageIcon::Warning), "Kelvara [warning]:\nx\n");
  setenv("KELVARA_MESSAGES", "stderr", 1);
  // Never blocks in this mode and reports the box as closed.
  EXPECT_EQ(CreateSystemMessageBoxes()->Show("Kelvara", "test", MessageIcon::Information),
            kMessageClosed);
}

class Headless : public ::testing::Test {
 protected:
  // Runs before the first test of the suite, since SDL reads the variable when its video part
  // starts.
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

TEST_F(Headless, WindowQueuesPostedMessagesWithPeekSemantics) {
  std::string error;
  auto window = Window::Create("Kelvara", 400, 300, true, &error);
  ASSERT_TRUE(window) << error;
  EXPECT_FALSE(window->OpenGl());
  EXPECT_FALSE(window->OnDisplay());
  WindowMessage m;
  // Creating the window may queue messages of its own; they have to go before the quit message is
  // looked for.
  while (window->PeekMessage(&m, true)) {
  }
  window->PostQuit(7);
  // The second argument says whether the message is taken. False leaves it queued, so the next
  // call has to find the same one.
  ASSERT_TRUE(window->PeekMessage(&m, false));
  EXPECT_EQ(m.kind, WindowMessage::Kind::Quit);
  ASSERT_TRUE(window->PeekMessage(&m, true));  // still there after the look
  EXPECT_EQ(m.exitCode, 7);
  // Once taken, the quit message is not delivered again.
  EXPECT_FALSE(window->PeekMessage(&m, true));
  window->SetFullscreen(true);
  EXPECT_TRUE(window->Fullscreen());
  EXPECT_EQ(window->ClientRect().width, 1024);  // the dummy display's size
}

TEST_F(Headless, WindowEventsBecomeMessagesInOrder) {
  std::string error;
  auto window = Window::Create("Kelvara", 400, 300, false, &error);
  ASSERT_TRUE(window) << error;
  WindowMessage m;
  while (window->PeekMessage(&m, true)) {
  }
  // The event is zeroed apart from its type and kind, so it carries no window id, and the window
  // still has to turn it into a message.
  auto push = [](Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
  };
  push(SDL_WINDOWEVENT_MINIMIZED);
  push(SDL_WINDOWEVENT_RESTORED);
  push(SDL_WINDOWEVENT_EXPOSED);
  push(SDL_WINDOWEVENT_SIZE_CHANGED);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;  // input is state, not a message
  SDL_PushEvent(&key);
  push(SDL_WINDOWEVENT_CLOSE);
  using Kind = WindowMessage::Kind;
  std::vector<std::pair<Kind, bool>> got;
  while (window->PeekMessage(&m, true)) got.push_back({m.kind, m.minimised});
  // Six events go in and six messages come out, but not one for one: the key press gives none, and
  // the size change gives the EnterSizeMove and ExitSizeMove pair.
  const std::vector<std::pair<Kind, bool>> expected = {
      {Kind::Size, true},           {Kind::Size, false},         {Kind::Paint, false},
      {Kind::EnterSizeMove, false}, {Kind::ExitSizeMove, false}, {Kind::Close, false}};
  EXPECT_EQ(got, expected);
}

TEST_F(Headless, Direct3DOffersOnlyTheSoftwareDeviceWithCommonSizes) {
  auto d3d = CreateDirect3D();
  ASSERT_TRUE(d3d);
  ASSERT_EQ(d3d->GetAdapterCount(), 1u);
  D3DDISPLAYMODE desktop;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), S_OK);
  EXPECT_EQ(desktop.format, D3DFMT_X8R8G8B8);
  EXPECT_GE(d3d->GetAdapterModeCount(0), 5u);
  // Failure codes are negative as an HRESULT, so this accepts whichever one is returned.
  EXPECT_LT(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false), 0);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false), 0);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                   D3DRTYPE_SURFACE, D3DFMT_D16),
            S_OK);

  std::string error;
  auto window = Window::Create("Kelvara", 400, 300, false, &error);
  ASSERT_TRUE(window) << error;
  D3DPRESENT_PARAMETERS params;
  // The back buffer size is left unset here, so CreateDevice has to work it out from the window.
  params.windowed = true;
  params.backBufferFormat = D3DFMT_X8R8G8B8;
  params.deviceWindow = window.get();
  // Declared after the window, so it is destroyed before the window it was created for.
  std::unique_ptr<Device> device;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, window.get(), D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                              &params, &device),
            S_OK);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->BackBufferDesc().width, 400u);  // a windowed buffer takes the client size
  EXPECT_LT(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.get(), 0, &params, &device), 0);
}

TEST(DisplayModes, SdlFormatsMapToDeviceFormats) {
  EXPECT_EQ(FormatFromSdlPixelFormat(0x16161804u), D3DFMT_X8R8G8B8);  // RGB888
  EXPECT_EQ(FormatFromSdlPixelFormat(0x16362004u), D3DFMT_A8R8G8B8);  // ARGB8888
  EXPECT_EQ(FormatFromSdlPixelFormat(0x15151002u), D3DFMT_R5G6B5);    // RGB565
  // Zero is SDL's own code for an unknown format.
  EXPECT_EQ(FormatFromSdlPixelFormat(0), D3DFMT_UNKNOWN);
}

}  // namespace
}  // namespace kv
