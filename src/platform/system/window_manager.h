// Whether a window manager looks after the display an SDL window is on.
//
// Asking for desktop fullscreen makes SDL wait for a window manager's answer; with
// none running (a bare X server, as on a virtual or headless machine) nothing ever
// answers and the wait runs to its timeout, so the caller skips the request.
#pragma once

struct SDL_Window;

namespace kv {

// True when the X root window names a live window manager (the standard check
// window), and for any display that is not X, where SDL answers for itself.
bool WindowManagerRunning(SDL_Window* window);

}  // namespace kv
