// The time from starting a program to its first top-level window mapped on the X display, the
// moment a user's screen gets the window: each run starts the program afresh, waits for the X
// server's MapNotify of a new child of the root window, then ends the program. Nothing is asked
// of the program itself, so a window under test and a minimal one are timed alike.
//
// Usage: time_to_map RUNS PROGRAM [ARG...]   (DISPLAY names the X server, e.g. an Xvfb)
// Prints one line per run: milliseconds from fork to the window mapped.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Waits for the first window mapped directly under the root; false when the program ended first.
bool waitForMap(Display* display, pid_t child) {
  const int fd = ConnectionNumber(display);
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) {
        return true;
      }
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      return false;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval wait{0, 20000};  // the program's end is looked for between X events
    select(fd + 1, &readable, nullptr, nullptr, &wait);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s RUNS PROGRAM [ARG...]\n", argv[0]);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "%s: cannot open the X display\n", argv[0]);
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, True);
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      execvp(argv[2], argv + 2);
      _exit(127);
    }
    const bool mapped = waitForMap(display, child);
    const auto end = std::chrono::steady_clock::now();
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    // The next run starts with no event of this one left over.
    XSync(display, True);
    if (!mapped) {
      std::fprintf(stderr, "%s ended before it mapped a window\n", argv[2]);
      return 1;
    }
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(end - start).count());
    std::fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
