// The application framework: window, device, main loop and the scene hooks.
//
// AppFramework owns the main window, the Direct3D object and its device, the
// frame timer and the message loop, and calls the application only through the
// virtual hooks below, in their fixed order. It creates the device windowed on
// the first suitable adapter, lets the application switch it to fullscreen,
// renders a frame whenever no message is waiting, resets the device after a
// loss, and tears everything down when the window closes. The hooks' contents
// are the application's (SceneApp); the platform services (Direct3D object,
// message boxes, input, clock) come from platform/system/ unless the entry or a
// test supplies its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/device_enumeration.h"
#include "app/error_report.h"
#include "app/frame_stats.h"
#include "app/frame_timer.h"
#include "app/frame_timing.h"
#include "app/program_options.h"
#include "platform/d3d_types.h"
#include "platform/device.h"
#include "platform/direct3d.h"
#include "platform/system/input.h"
#include "platform/system/message_box.h"
#include "platform/system/registry.h"
#include "platform/system/window.h"
#include "platform/system/window_message.h"

namespace kv {

class Window;

// Where the framework gets its platform services. Empty members are filled with
// the system's own (SDL, the real clocks, the registry files) when `Open` runs.
struct AppPlatform {
  std::function<std::unique_ptr<Direct3D>()> createDirect3D;
  std::shared_ptr<MessageBoxes> messages;
  std::shared_ptr<InputSystem> input;
  std::shared_ptr<Registry> registry;
  // Answers the frame timer's commands (app/frame_timer.h).
  std::function<double(TimerCommand)> frameTimer;
  // Called at the start of every frame that takes the times (a stepping clock advances here).
  std::function<void()> frameStarted;
  // Makes the main window instead of a window of our own (wantOpenGl, *error on failure).
  std::function<std::unique_ptr<Window>(bool, std::string*)> createWindow;
  // Hosted: the window is someone else's; it keeps its size and style, the back buffer
  // follows its size, and there is no fullscreen switch.
  bool hosted = false;
};

class AppFramework {
 public:
  AppFramework();
  virtual ~AppFramework();
  AppFramework(const AppFramework&) = delete;
  AppFramework& operator=(const AppFramework&) = delete;

  // ---- Hooks, in slot order; every one returns a result code, negative = failure ----
  // Windowed: the saved decorated style; fullscreen: borderless, covering the display.
  virtual Result ApplyWindowStyle();
  // Whether a device may run with these capabilities, behaviour flags and format (0 = yes).
  virtual Result AcceptDeviceMode(const D3DCAPS8& caps, std::uint32_t behaviour, D3DFORMAT format);
  virtual Result InitOnce();          // after the window exists, before the device
  virtual Result BuildScene();        // once, after the first device creation
  virtual Result ReloadResources();   // after every creation and reset
  virtual Result StepScene();         // one update with sceneTime/elapsedTime
  virtual Result DrawScene();         // one frame's drawing
  virtual Result ReleaseResources();  // before every reset
  virtual Result TearDownScene();     // when the device goes
  virtual Result ShutDown();          // last
  virtual Result Open();              // builds everything for the first frame
  virtual Result RunLoop();           // until the quit message; returns its code
  virtual Result HandleMessage(const WindowMessage& message);
  virtual void SetPaused(bool pause);  // nested

  // ---- Set by the entry (or a test) before Open ----
  void SetPlatform(AppPlatform platform);
  void SetProgramOptions(const ProgramOptions& options);
  // The wanted fullscreen size (the settings' screenWidth and screenHeight).
  void SetScreenSize(std::uint32_t screenWidth, std::uint32_t screenHeight);

  // ---- For the application ----
  // Called from ReloadResources while windowed: resets the device into the chosen
  // fullscreen mode, which runs ReloadResources again. 0 or E_FAIL.
  Result SwitchToFullscreen();
  // Shows the code's message box (fatal: then closes the main window; switch to
  // ref: the reference device takes over); returns the code.
  Result ReportError(Result code, ErrorSeverity severity);

  Device* device() const { return device_.get(); }  // null while there is none
  const D3DPRESENT_PARAMETERS& presentParameters() const { return presentParameters_; }
  const D3DSURFACE_DESC& backBufferDesc() const { return backBufferDesc_; }
  const D3DCAPS8& deviceCaps() const { return deviceCaps_; }
  Direct3D* direct3D() const { return direct3D_.get(); }
  Window* mainWindow() const { return window_.get(); }
  bool windowed() const { return windowed_; }
  bool hosted() const { return platform_.hosted; }
  bool active() const { return active_; }
  bool ready() const { return ready_; }
  const std::string& windowTitle() const { return windowTitle_; }
  float framesPerSecond() const { return stats_.framesPerSecond(); }
  const std::string& frameStatsText() const { return stats_.text(); }  // FrameStatsText
  const ProgramOptions& options() const { return options_; }
  const AdapterTable& adapters() const { return adapters_; }
  InputSystem& input() { return *platform_.input; }  // valid from Open on
  MessageBoxes& messages() { return *platform_.messages; }
  const Registry& registry() const { return *platform_.registry; }
  std::uint64_t framesPresented() const { return framesPresented_; }

 protected:
  // ---- The steps behind the hooks (protected so tests can drive them) ----
  Result EnumerateDevices();
  Result StartDevice();
  Result ResetDevice();
  Result StopDevice();
  Result RenderFrame();
  double RunTimer(TimerCommand command);
  // A picture the application presented itself (a loading screen), for the start-up figures.
  void NotePicturePresented();
  // The registry the entry gave, before Open fills in the defaults (may be null).
  const Registry* givenRegistry() const { return platform_.registry.get(); }

  // ---- Construction values an application may change in its constructor ----
  std::string windowTitle_ = "Kelvara";
  bool useDepthBuffer_ = false;
  std::uint32_t minDepthBits_ = 16;
  std::uint32_t minStencilBits_ = 0;
  std::uint32_t clientWidth_ = 400;
  std::uint32_t clientHeight_ = 300;
  // For an application that switches to fullscreen from its first reload: the window
  // already covers the display while the device is windowed, so the first frame is seen
  // whole instead of in a small window. Not with --window, nor in a daemon's window.
  bool coverDisplayFirst_ = false;

  // The times handed to StepScene (seconds, single precision).
  float sceneTime = 0.0f;
  float elapsedTime = 0.0f;

 private:
  void FillPlatformDefaults();
  Result CreateMainWindow();
  void UpdateFrameStats();
  void CloseMainWindow();
  void FinishFixedRun();
  void WriteFrameProfile();  // --profile-frame: the table on standard output, the heat map
  bool CoversDisplayWhileWindowed(const DeviceRecord& record) const;

  AppPlatform platform_;
  ProgramOptions options_;
  std::uint32_t screenWidth_ = 800;
  std::uint32_t screenHeight_ = 600;

  AdapterTable adapters_;
  bool windowed_ = false;
  bool active_ = false;
  bool ready_ = false;
  bool timeRunning_ = true;
  bool singleStep_ = false;
  int pauseCount_ = 0;

  D3DPRESENT_PARAMETERS presentParameters_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Direct3D> direct3D_;
  std::unique_ptr<Device> device_;
  D3DCAPS8 deviceCaps_;
  std::uint32_t behaviourFlags_ = 0;
  D3DSURFACE_DESC backBufferDesc_;

  FrameStats stats_;

  WindowRect savedWindowRect_;
  WindowRect clientRect_;
  bool quitPosted_ = false;
  int quitCode_ = 0;
  int closeExitCode_ = 0;  // what the quit after a close returns
  std::uint64_t framesPresented_ = 0;
  FrameTimings timings_;  // printed at the end of a --frames run
  FrameProfile profile_;  // the last frame's cost, with --profile-frame
};

}  // namespace kv
