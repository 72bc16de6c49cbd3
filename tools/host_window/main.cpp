// A stand-in for a screen-saver daemon's window, for the hosted-mode tests.
//
// Makes one top-level window (size from the arguments, default 640 x 480, grey
// background; a 32-bit visual with alpha when the third argument is "argb"), maps it and prints its
// id on a line of its own ("0x..."), then obeys lines on standard input: "resize W H", "destroy",
// "quit". Each command is answered "ok" once the X server has carried it out, so a script can time
// what follows from that moment. Depends on Xlib only; not installed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  int width = argc > 1 ? std::atoi(argv[1]) : 640;
  int height = argc > 2 ? std::atoi(argv[2]) : 480;
  const bool argb = argc > 3 && std::string(argv[3]) == "argb";
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: kelvara-host-window [WIDTH HEIGHT [argb]]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "kelvara-host-window: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attrs{};
  attrs.background_pixel = 0xFF808080;
  attrs.event_mask = StructureNotifyMask;
  unsigned long mask = CWBackPixel | CWEventMask;
  int depth = CopyFromParent;
  Visual* visual = CopyFromParent;
  XVisualInfo info;
  if (argb) {  // a 32-bit visual with alpha, as compositing desktops hand out
    if (!XMatchVisualInfo(display, screen, 32, TrueColor, &info)) {
      std::fprintf(stderr, "kelvara-host-window: no 32-bit visual\n");
      return 1;
    }
    depth = info.depth;
    visual = info.visual;
    attrs.colormap = XCreateColormap(display, RootWindow(display, screen), visual, AllocNone);
    attrs.border_pixel = 0;
    mask |= CWColormap | CWBorderPixel;
  }
  ::Window window =
      XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, depth, InputOutput, visual, mask, &attrs);
  XStoreName(display, window, "host window");
  XMapWindow(display, window);
  XSync(display, False);
  std::printf("0x%lx\n", window);
  std::fflush(stdout);

  std::string line;
  bool alive = true;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "resize" && alive) {
      in >> width >> height;
      if (width <= 0 || height <= 0) continue;
      XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    } else if (command == "destroy" && alive) {
      XDestroyWindow(display, window);
      alive = false;
    } else if (command == "quit") {
      break;
    }
    XSync(display, False);
    std::printf("ok\n");
    std::fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
