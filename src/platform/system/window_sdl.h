// The SDL window behind a Window, for the device back ends in platform/.
#pragma once

struct SDL_Window;

namespace kv {

class Window;

SDL_Window* SdlWindowOf(const Window& window);

}  // namespace kv
