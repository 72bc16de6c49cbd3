// The application framework: see app_framework.h.
#include "app/app_framework.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <vector>

#include "app/antialias_choice.h"
#include "app/frame_profile_report.h"
#include "app/frame_timer.h"
#include "app/system_timer.h"
#include "platform/image/png_codec.h"
#include "platform/system/direct3d_sdl.h"

namespace kv {

namespace {

// Input for a process without video: no key is ever down and there is no mouse.
class NoInput : public InputSystem {
 public:
  bool KeyDown(int) override { return false; }
  std::unique_ptr<MouseDevice> CreateMouse(Window*) override { return nullptr; }
};

}  // namespace

AppFramework::AppFramework() = default;
AppFramework::~AppFramework() = default;

// ---- Hooks with the framework's own behaviour ------------------------------------------

Result AppFramework::ApplyWindowStyle() {
  // A hosted window belongs to its host, so its style is left as it is, and that counts as
  // success.
  if (!window_ || platform_.hosted) return S_OK;
  if (windowed_) {
    window_->SetFullscreen(false);
  } else if (!options_.window) {  // --window keeps the decorated window in every mode
    window_->SetFullscreen(true);
  }
  return S_OK;
}

// The framework's own answer accepts every mode offered; a derived class refuses one by returning
// a failure.
Result AppFramework::AcceptDeviceMode(const D3DCAPS8&, std::uint32_t, D3DFORMAT) {
  return S_OK;
}
Result AppFramework::InitOnce() {
  return S_OK;
}
// Runs in StartDevice once the device exists. It can run twice in one Open, when the first device
// fails and the reference device is tried.
Result AppFramework::BuildScene() {
  return S_OK;
}
// Runs after BuildScene and again after every device reset, so what is made here must be what
// ReleaseResources gives up.
Result AppFramework::ReloadResources() {
  return S_OK;
}
Result AppFramework::StepScene() {
  return S_OK;
}
Result AppFramework::DrawScene() {
  return S_OK;
}
// Also called when BuildScene or ReloadResources has failed, so an override must cope with
// resources that were never made or are only partly there.
Result AppFramework::ReleaseResources() {
  return S_OK;
}
Result AppFramework::TearDownScene() {
  return S_OK;
}
// StopDevice calls this even when no device was ever created.
Result AppFramework::ShutDown() {
  return S_OK;
}

// ---- Set-up ------------------------------------------------------------------------------

void AppFramework::SetPlatform(AppPlatform platform) {
  platform_ = std::move(platform);
}
void AppFramework::SetProgramOptions(const ProgramOptions& options) {
  options_ = options;
  // The scene enters the asset folder before the frame is written: a relative name means
  // the folder the program was started in, not the (perhaps read-only) pack.
  if (!options_.screenshot.empty() && options_.screenshot[0] != '/') {
    char start[PATH_MAX];
    // The inner brackets make a std::string first, since two character arrays cannot be added.
    // Started in /work, "shot.png" becomes "/work/shot.png"; if getcwd fails the name stays
    // relative.
    if (::getcwd(start, sizeof start)) options_.screenshot = start + ("/" + options_.screenshot);
  }
}
void AppFramework::SetScreenSize(std::uint32_t screenWidth, std::uint32_t screenHeight) {
  screenWidth_ = screenWidth;
  screenHeight_ = screenHeight;
}

// Fills only the services the platform left empty, so anything given to SetPlatform before Open is
// kept, and a second Open reuses what the first one made.
void AppFramework::FillPlatformDefaults() {
  if (!platform_.createDirect3D) {
    // Copied so that the stored factory holds the choice itself and does not depend on this
    // object.
    const DeviceChoice choice = options_.device;
    platform_.createDirect3D = [choice]() {
      // The first flag is off only for Ref and the second only for Hal; any other choice turns
      // both on.
      return CreateDirect3D(DeviceTypes{choice != DeviceChoice::Ref, choice != DeviceChoice::Hal});
    };
  }
  if (!platform_.messages) platform_.messages = CreateSystemMessageBoxes();
  if (!platform_.input) platform_.input = CreateSdlInput();
  if (!platform_.input) platform_.input = std::make_shared<NoInput>();
  if (!platform_.registry) {
    platform_.registry = std::make_shared<Registry>(Registry::LoadStandard());
    // The other file's values still apply; the user should learn why theirs did not.
    for (const std::string& problem : platform_.registry->Problems())
      std::fprintf(stderr, "kelvara: %s\n", problem.c_str());
  }
  if (!platform_.frameTimer) UseSystemTimer(options_.fixedStep, &platform_);
}

double AppFramework::RunTimer(TimerCommand command) {
  // Needs the timer that FillPlatformDefaults puts in place, so this must not be called before
  // Open has run it.
  return platform_.frameTimer(command);
}

// ---- Open and the device ---------------------------------------------------------------

Result AppFramework::Open() {
  // The order matters: enumeration needs the Direct3D object and the registry, the window needs
  // nothing from the device, and StartDevice needs both the chosen device and the window. Each
  // failure after the Direct3D object exists drops it before reporting, and the fatal report also
  // closes the window if there is one.
  FillPlatformDefaults();
  direct3D_ = platform_.createDirect3D();
  if (!direct3D_) return ReportError(ErrDirect3DCreate, kSeverityFatal);

  Result r = EnumerateDevices();
  if (Failed(r)) {
    direct3D_.reset();
    return ReportError(r, kSeverityFatal);
  }

  if (!window_) {
    r = CreateMainWindow();
    if (Failed(r)) {
      direct3D_.reset();
      return ReportError(r, kSeverityFatal);
    }
  }
  // Taken before StartDevice can change the window's style, because StartDevice puts a windowed
  // device's window back at this rectangle.
  savedWindowRect_ = window_->Rect();
  clientRect_ = window_->ClientRect();

  r = InitOnce();
  if (Failed(r)) {
    direct3D_.reset();
    return ReportError(r, kSeverityFatal);
  }
  r = StartDevice();
  if (Failed(r)) {
    direct3D_.reset();
    return ReportError(r, kSeverityFatal);
  }
  RunTimer(kTimerResume);
  // RunLoop draws only while both ready_ and active_ are set; StartDevice has already set active_.
  ready_ = true;
  return S_OK;
}

Result AppFramework::CreateMainWindow() {
  std::string error;
  // Only the Ref choice asks for a window without OpenGL.
  const bool wantOpenGl = options_.device != DeviceChoice::Ref;
  window_ = platform_.createWindow
                ? platform_.createWindow(wantOpenGl, &error)
                : Window::Create(windowTitle_, static_cast<int>(clientWidth_),
                                 static_cast<int>(clientHeight_), wantOpenGl, &error);
  if (!window_) {
    // The text goes out here because the caller passes on only a result code, which would lose the
    // reason.
    std::fprintf(stderr, "%s: %s\n", windowTitle_.c_str(), error.c_str());
    return E_FAIL;
  }
  if (!platform_.hosted) window_->SetMinimumSize(100, 100);
  return S_OK;
}

Result AppFramework::EnumerateDevices() {
  DeviceRequest request;
  request.useDepthBuffer = useDepthBuffer_;
  request.minDepthBits = minDepthBits_;
  request.minStencilBits = minStencilBits_;
  request.screenWidth = screenWidth_;
  request.screenHeight = screenHeight_;
  const AntialiasRequest antialias = ChooseAntialias(options_, *platform_.registry);
  if (!antialias.warning.empty()) std::fprintf(stderr, "kelvara: %s\n", antialias.warning.c_str());
  request.antialias = antialias.samples;
  // Hands each candidate mode to the AcceptDeviceMode hook, so a derived class can rule modes out
  // during enumeration.
  request.acceptDeviceMode = [this](const D3DCAPS8& caps, std::uint32_t behaviour,
                                    D3DFORMAT format) {
    return AcceptDeviceMode(caps, behaviour, format);
  };
  // The kv:: is required: inside this method the plain name finds the member function and hides
  // the free one.
  const EnumerationResult result =
      kv::EnumerateDevices(*direct3D_, request, &adapters_, &windowed_);
  if (Failed(result.code)) return result.code;
  const std::string shortfall = AntialiasShortfall(
      antialias.samples, adapters_.CurrentAdapter().CurrentDevice(), adapters_.CurrentAdapter());
  if (!shortfall.empty()) std::fprintf(stderr, "kelvara: %s\n", shortfall.c_str());
  // Asked for by name (--device ref), the software device needs no warning box.
  if (result.warning != S_OK && options_.device != DeviceChoice::Ref)
    ReportError(result.warning, kSeveritySwitchToRef);
  return S_OK;
}

Result AppFramework::StartDevice() {
  AdapterRecord& adapter = adapters_.CurrentAdapter();
  DeviceRecord& record = adapter.CurrentDevice();
  const DisplayModeRecord& mode = record.CurrentMode();
  const D3DDEVTYPE type = record.type;

  // Here the device is windowed but its window fills the display, so the client rectangle must be
  // read again after the change: the back buffer takes its size from it below.
  const bool covering = CoversDisplayWhileWindowed(record);
  if (covering) {
    window_->SetFullscreen(true);
    clientRect_ = window_->ClientRect();
  } else {
    ApplyWindowStyle();
  }

  // Cleared first, because a second pass for the reference device must not inherit values from the
  // failed attempt.
  presentParameters_ = D3DPRESENT_PARAMETERS{};
  presentParameters_.windowed = record.windowed;
  presentParameters_.backBufferCount = 1;
  presentParameters_.multiSampleType = record.multiSampleType;
  presentParameters_.swapEffect = D3DSWAPEFFECT_DISCARD;
  presentParameters_.enableAutoDepthStencil = useDepthBuffer_;
  presentParameters_.autoDepthStencilFormat = mode.depthStencilFormat;
  presentParameters_.deviceWindow = window_.get();
  // A windowed back buffer follows the client area and the desktop's format; a full-screen one
  // follows the chosen display mode. A window covering a 1920 by 1080 display is still the first
  // case, with its size read from clientRect_.
  if (record.windowed) {
    presentParameters_.backBufferWidth = static_cast<std::uint32_t>(clientRect_.width);
    presentParameters_.backBufferHeight = static_cast<std::uint32_t>(clientRect_.height);
    presentParameters_.backBufferFormat = adapter.desktopMode.format;
  } else {
    presentParameters_.backBufferWidth = mode.width;
    presentParameters_.backBufferHeight = mode.height;
    presentParameters_.backBufferFormat = mode.format;
  }

  Result r = direct3D_->CreateDevice(adapter.ordinal, type, window_.get(), mode.behaviour,
                                     &presentParameters_, &device_);
  if (Succeeded(r) && device_) {
    // Skipped for a covering window, since restoring the saved rectangle would undo the full
    // screen set above.
    if (record.windowed && window_ && !covering) window_->Place(savedWindowRect_);
    direct3D_->GetDeviceCaps(adapter.ordinal, type, &deviceCaps_);
    behaviourFlags_ = mode.behaviour;
    backBufferDesc_ = device_->BackBufferDesc();
    // The scene comes before its reloadable resources, and a failure in the first skips the
    // second.
    r = BuildScene();
    if (Succeeded(r)) r = ReloadResources();
    if (Succeeded(r)) {
      active_ = true;
      return S_OK;
    }
    // Undone in the reverse order, and before the device goes, as both may hold objects created on
    // it. Control then falls through to the reference device attempt with r still holding the
    // failure.
    ReleaseResources();
    TearDownScene();
    device_.reset();
  } else if (Succeeded(r)) {
    r = E_FAIL;  // a factory that reports success without a device
  }

  // Only a hardware device has a fallback. The retry runs with type D3DDEVTYPE_REF, which fails
  // this test, so the recursion goes one level deep at most.
  if (type == D3DDEVTYPE_HAL && !adapters_.adapters.empty()) {
    ReportError(r, kSeveritySwitchToRef);
    // The search covers the first adapter only, whichever adapter the failed device was on.
    adapters_.currentAdapter = 0;
    AdapterRecord& first = adapters_.adapters[0];
    for (std::uint32_t d = 0; d < first.devices.size(); ++d) {
      if (first.devices[d].type != D3DDEVTYPE_REF) continue;
      first.currentDevice = d;
      windowed_ = first.devices[d].windowed;
      break;
    }
    // Tests the outcome of the search: with no reference device in the list the current device is
    // of another type, and the first error is returned.
    if (first.CurrentDevice().type == D3DDEVTYPE_REF) return StartDevice();
  }
  return r;
}

// A hosted window and --window both rule this out, as does a record that is not windowed.
bool AppFramework::CoversDisplayWhileWindowed(const DeviceRecord& record) const {
  return coverDisplayFirst_ && record.windowed && window_ && !platform_.hosted && !options_.window;
}

Result AppFramework::ResetDevice() {
  // Callers put the new size and format in presentParameters_ first. Resources are released before
  // Reset, as Direct3D refuses a reset while default-pool resources remain, and are reloaded only
  // after the back buffer description is refreshed, so that hooks see the new size.
  if (!device_) return E_FAIL;
  Result r = ReleaseResources();
  if (Failed(r)) return r;
  r = device_->Reset(presentParameters_);
  if (Failed(r)) return r;
  backBufferDesc_ = device_->BackBufferDesc();
  r = ReloadResources();
  if (Failed(r)) return r;
  if (!timeRunning_) {
    // With time stopped RenderFrame would not step the scene, so one step is allowed after the
    // reset. The resume and freeze pair leaves the timer stopped again.
    singleStep_ = true;
    RunTimer(kTimerResume);
    RunTimer(kTimerFreeze);
  }
  return S_OK;
}

Result AppFramework::SwitchToFullscreen() {
  // Stays false if the reset fails, which keeps RunLoop from drawing on a device in an unknown
  // state.
  ready_ = false;
  DeviceRecord& record = adapters_.CurrentAdapter().CurrentDevice();
  const DisplayModeRecord& mode = record.CurrentMode();
  windowed_ = false;
  record.windowed = false;
  if (platform_.hosted) {
    // The scene's own "fullscreen" is the host window at its size; the device stays windowed.
    clientRect_ = window_->ClientRect();
    // The device is windowed while windowed_ is false, which is why the resize handling in
    // HandleMessage tests platform_.hosted as well.
    presentParameters_.windowed = true;
    presentParameters_.backBufferWidth = static_cast<std::uint32_t>(clientRect_.width);
    presentParameters_.backBufferHeight = static_cast<std::uint32_t>(clientRect_.height);
    if (Failed(ResetDevice())) return E_FAIL;
    ready_ = true;
    return S_OK;
  }
  ApplyWindowStyle();
  presentParameters_.windowed = false;
  presentParameters_.multiSampleType = record.multiSampleType;
  presentParameters_.deviceWindow = window_.get();
  presentParameters_.autoDepthStencilFormat = mode.depthStencilFormat;
  presentParameters_.backBufferWidth = mode.width;
  presentParameters_.backBufferHeight = mode.height;
  presentParameters_.backBufferFormat = mode.format;
  if (Failed(ResetDevice())) return E_FAIL;
  ready_ = true;
  return S_OK;
}

Result AppFramework::StopDevice() {
  // Both flags drop first so that nothing draws during the teardown; then resources, scene, device
  // and Direct3D object go in that order, each before what it depends on.
  active_ = false;
  ready_ = false;
  if (device_) {
    ReleaseResources();
    TearDownScene();
    device_.reset();
    direct3D_.reset();
  }
  return ShutDown();
}

// ---- Frames and the loop ---------------------------------------------------------------

Result AppFramework::RenderFrame() {
  if (!device_) return E_FAIL;
  Result r = device_->TestCooperativeLevel();
  // A lost device cannot be restored yet. Success is returned because a failure would make RunLoop
  // close the window; the next pass asks again.
  if (r == D3DERR_DEVICELOST) return S_OK;
  if (r == D3DERR_DEVICENOTRESET) {
    if (windowed_) {
      // The desktop format may have changed while the device was lost, and a windowed back buffer
      // is given the desktop's format.
      D3DDISPLAYMODE mode;
      if (Succeeded(direct3D_->GetAdapterDisplayMode(adapters_.CurrentAdapter().ordinal, &mode)))
        presentParameters_.backBufferFormat = mode.format;
    }
    // This call ends with the reset; drawing starts again on the next one.
    return ResetDevice();
  }
  if (Failed(r)) return r;

  if (platform_.frameStarted) platform_.frameStarted();
  const FrameTimings::Clock::time_point frameStart = FrameTimings::Clock::now();
  const double scene = RunTimer(kTimerSceneTime);
  const double delta = RunTimer(kTimerDelta);
  // No time has passed, so there is nothing new to show, and the frame is not counted. With time
  // stopped a zero delta does not skip, so the picture is still redrawn.
  if (delta == 0.0 && timeRunning_) return S_OK;
  // singleStep_ lets one step through while time is stopped; it is cleared only once StepScene has
  // succeeded.
  if (timeRunning_ || singleStep_) {
    sceneTime = static_cast<float>(scene);
    elapsedTime = static_cast<float>(delta);
    r = StepScene();
    if (Failed(r)) return r;
    singleStep_ = false;
  }
  const FrameTimings::Clock::time_point updated = FrameTimings::Clock::now();
  // True just before the last frame of a fixed run: with 100 frames, when 99 have been presented.
  // It must come before DrawScene, as the device profiles the frame that follows the request.
  if (!options_.profileFrame.empty() && options_.frames && framesPresented_ + 1 == *options_.frames)
    device_->ProfileNextFrame(&profile_);
  r = DrawScene();
  if (Failed(r)) return r;
  UpdateFrameStats();
  if (!device_) return S_OK;  // a hook closed the window
  const FrameTimings::Clock::time_point drawn = FrameTimings::Clock::now();
  device_->Present();
  // Only a fixed-length run reports its timings: a saver running for days must not keep
  // three figures for every frame it ever drew.
  if (options_.frames) timings_.Add(frameStart, updated, drawn, FrameTimings::Clock::now());
  ++framesPresented_;
  // FinishFixedRun closes the window and destroys the device, so nothing after it may use either.
  if (options_.frames && framesPresented_ >= *options_.frames) FinishFixedRun();
  return S_OK;
}

void AppFramework::NotePicturePresented() {
  if (options_.frames) timings_.NotePresented(FrameTimings::Clock::now());
}

void AppFramework::UpdateFrameStats() {
  const double t = RunTimer(kTimerAbsolute);
  D3DDISPLAYMODE display;
  // DrawScene may have closed the window, which drops the Direct3D object too, hence the test here
  // ahead of RenderFrame's own check of device_.
  if (direct3D_) direct3D_->GetAdapterDisplayMode(adapters_.CurrentAdapter().ordinal, &display);
  const D3DFORMAT depth =
      adapters_.adapters.empty()
          ? D3DFMT_UNKNOWN
          : adapters_.CurrentAdapter().CurrentDevice().CurrentMode().depthStencilFormat;
  stats_.Update(t, backBufferDesc_, display.format, useDepthBuffer_, depth);
}

void AppFramework::FinishFixedRun() {
  std::string device = device_->Type() == D3DDEVTYPE_REF ? "ref" : "hal";
  // Zero samples adds nothing to the name; 4 on a hardware device gives "hal with 4 samples".
  const int samples = device_->PresentParameters().multiSampleType;
  if (samples) device += " with " + std::to_string(samples) + " samples";
  std::fputs(timings_.Report(device, backBufferDesc_.width, backBufferDesc_.height).c_str(),
             stderr);
  if (!options_.profileFrame.empty()) WriteFrameProfile();
  if (!options_.screenshot.empty()) {
    std::vector<std::uint32_t> argb;
    std::uint32_t w = 0, h = 0;
    std::string error;
    // The frame is read while the device still exists; CloseMainWindow at the end destroys it.
    if (!device_->ReadFrame(&argb, &w, &h)) {
      error = "the device cannot read back its frame";
    } else {
      WritePng(options_.screenshot, argb.data(), w, h, &error);
    }
    if (!error.empty()) {
      std::fprintf(stderr, "kelvara: cannot write the screenshot %s: %s\n",
                   options_.screenshot.c_str(), error.c_str());
      // Set before CloseMainWindow, because the Close message copies this into the code that
      // RunLoop returns.
      closeExitCode_ = 1;
    }
  }
  CloseMainWindow();
}

void AppFramework::WriteFrameProfile() {
  std::string error;
  // A device that does not profile leaves the size at zero or the per-pixel list empty, and that
  // is reported as a failure to write.
  if (profile_.width == 0 || profile_.shadedPerPixel.empty()) {
    error = "the device kept no figures for the last frame (only the software device does)";
  } else {
    std::fputs(FormatFrameProfile(profile_).c_str(), stdout);
    std::printf("heat map %s: shaded pixels per screen pixel, black 0, blue 1, cyan 2, green 3, "
                "yellow 4, red 6, white %d or more\n",
                options_.profileFrame.c_str(), kHeatMapTop);
    // Flushed so that the figures come out ahead of any error text on stderr, even when stdout is
    // a file or a pipe.
    std::fflush(stdout);
    WritePng(options_.profileFrame, HeatMap(profile_).data(), profile_.width, profile_.height,
             &error);
  }
  if (!error.empty()) {
    std::fprintf(stderr, "kelvara: cannot write the frame profile %s: %s\n",
                 options_.profileFrame.c_str(), error.c_str());
    closeExitCode_ = 1;
  }
}

void AppFramework::CloseMainWindow() {
  // Handled directly and not queued, so on return the device and the window are gone. A second
  // call finds no window and does nothing.
  if (window_) HandleMessage(WindowMessage::Of(WindowMessage::Kind::Close));
}

Result AppFramework::RunLoop() {
  // A fatal error in Open may already have closed the window; its exit code is then returned at
  // once.
  if (!window_) return quitCode_;
  WindowMessage message;
  window_->PeekMessage(&message, false);
  // The window is tested as well as the quit flag because handling a message can destroy it.
  while (!quitPosted_ && window_) {
    bool got = true;
    if (active_) {
      got = window_->PeekMessage(&message, true);
    } else {
      // While inactive the loop waits for a message instead of polling, so a minimised window uses
      // no time drawing; got stays true, so the message is handled below.
      window_->GetMessage(&message);
    }
    if (got) {
      if (message.kind == WindowMessage::Kind::Quit) {
        quitPosted_ = true;
        quitCode_ = message.exitCode;
      } else {
        HandleMessage(message);
      }
    } else if (active_ && ready_) {
      // Reached only when no message is waiting, so input and window changes go ahead of drawing.
      // A failed frame ends the program through the normal close.
      if (Failed(RenderFrame())) CloseMainWindow();
    }
  }
  return quitCode_;
}

void AppFramework::SetPaused(bool pause) {
  // Pauses nest: after two calls with true, the first false brings the count to 1 and the second
  // to 0, and only then is ready_ set and the timer resumed. The timer is frozen only on the step
  // from 0 to 1. Calls must balance, since a count below zero also leaves ready_ false.
  pauseCount_ += pause ? 1 : -1;
  ready_ = pauseCount_ == 0;
  if (pause && pauseCount_ == 1 && timeRunning_) RunTimer(kTimerFreeze);
  if (pauseCount_ == 0 && timeRunning_) RunTimer(kTimerResume);
}

Result AppFramework::HandleMessage(const WindowMessage& message) {
  using Kind = WindowMessage::Kind;
  switch (message.kind) {
    case Kind::Size:
      active_ = !message.minimised;
      return 0;
    case Kind::Paint:
      // Answered only while ready_ is false, when the loop draws nothing; otherwise the next frame
      // covers the window.
      if (device_ && !ready_ && windowed_) device_->Present();
      return 0;
    case Kind::Close:
      // The device goes before the window it presents to.
      StopDevice();
      // The window goes with the close; the loop then ends with the quit code.
      window_.reset();
      quitPosted_ = true;
      quitCode_ = closeExitCode_;
      return 0;
    case Kind::SetCursor:
      if (active_ && ready_ && !windowed_ && window_) {
        window_->SetCursorVisible(false);
        return 1;
      }
      return 0;
    case Kind::EnterSizeMove:
      // Frozen during the drag so that the scene does not jump by the time the drag took.
      if (timeRunning_) RunTimer(kTimerFreeze);
      return 0;
    case Kind::ExitSizeMove: {
      if (timeRunning_) RunTimer(kTimerResume);
      if (!(active_ && (windowed_ || platform_.hosted) && window_)) return 0;
      const WindowRect oldClient = clientRect_;
      savedWindowRect_ = window_->Rect();
      clientRect_ = window_->ClientRect();
      // A move without a change of size needs no reset; the saved rectangle has been updated all
      // the same.
      if (oldClient.width == clientRect_.width && oldClient.height == clientRect_.height) return 0;
      ready_ = false;
      presentParameters_.backBufferWidth = static_cast<std::uint32_t>(clientRect_.width);
      presentParameters_.backBufferHeight = static_cast<std::uint32_t>(clientRect_.height);
      if (Failed(ResetDevice())) {
        // The fatal report closes the window, so neither the window nor the device may be used
        // after it.
        ReportError(ErrDeviceReset, kSeverityFatal);
        return 0;
      }
      ready_ = true;
      return 0;
    }
    case Kind::Quit:
      quitPosted_ = true;
      quitCode_ = message.exitCode;
      return 0;
  }
  return 0;
}

// ---- Errors ------------------------------------------------------------------------------

Result AppFramework::ReportError(Result code, ErrorSeverity severity) {
  const MessageIcon icon = severity == kSeverityFatal         ? MessageIcon::Error
                           : severity == kSeveritySwitchToRef ? MessageIcon::Warning
                                                              : MessageIcon::Information;
  // An error can be reported before Open has filled in the defaults.
  if (!platform_.messages) platform_.messages = CreateSystemMessageBoxes();
  platform_.messages->Show(windowTitle_, ErrorMessageText(code, severity), icon);
  if (severity == kSeverityFatal) {
    // A daemon reads a module's status: one ended by an error must not look like it was stopped.
    if (platform_.hosted) closeExitCode_ = 1;
    // Comes after the message box and after the exit code is set, as closing copies that code.
    // Before the window exists this does nothing.
    CloseMainWindow();
  }
  // Handed back unchanged so that a caller can report and return in one statement.
  return code;
}

}  // namespace kv
