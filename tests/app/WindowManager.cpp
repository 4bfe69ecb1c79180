// Test helper: what a window manager sends to a window. "close" asks it to
// close, as its close box does (WM_DELETE_WINDOW); "ping" sends _NET_WM_PING
// and waits for the answer on the root window, up to a bound of 20 seconds,
// beyond which a desktop has long marked the window as not responding.
// Usage: WindowManager close|ping WINDOW_ID
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

XEvent Protocol(Display* display, Window window, const char* protocol) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, protocol, False));
  event.xclient.data.l[1] = 4711;  // a timestamp the answer must carry back
  event.xclient.data.l[2] = static_cast<long>(window);
  return event;
}

bool IsAnswer(const XEvent& event, const XEvent& ping) {
  return event.type == ClientMessage && event.xclient.message_type == ping.xclient.message_type &&
         event.xclient.data.l[0] == ping.xclient.data.l[0] && event.xclient.data.l[1] == ping.xclient.data.l[1] &&
         event.xclient.data.l[2] == ping.xclient.data.l[2];
}

bool AnswerArrives(Display* display, const XEvent& ping) {
  pollfd wait{ConnectionNumber(display), POLLIN, 0};
  for (int tenths = 0; tenths < 200;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (IsAnswer(event, ping)) return true;
    }
    if (poll(&wait, 1, 100) == 0) ++tenths;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool ping = argc == 3 && std::strcmp(argv[1], "ping") == 0;
  if (argc != 3 || (!ping && std::strcmp(argv[1], "close") != 0)) {
    std::fprintf(stderr, "usage: WindowManager close|ping WINDOW_ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "WindowManager: cannot open the display\n");
    return 1;
  }
  const Window window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
  XEvent event = Protocol(display, window, ping ? "_NET_WM_PING" : "WM_DELETE_WINDOW");
  // The answer to a ping goes to the root window, for the manager's eyes.
  if (ping) XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask | SubstructureNotifyMask);
  bool done = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XFlush(display);
  if (done && ping) done = AnswerArrives(display, event);
  if (!done) std::fprintf(stderr, "WindowManager: %s\n", ping ? "no answer to the ping" : "not sent");
  XCloseDisplay(display);
  return done ? 0 : 1;
}
