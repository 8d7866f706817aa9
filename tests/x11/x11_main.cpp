// Starts a private X server (Xvfb, on a display number it picks itself) and
// trayer as its XEmbed notification area, then runs the tests on it. Both
// are stopped at the end, and die with this process if it dies first.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>

#include "x11/XServer.h"

// Last: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>

namespace linkshelf::x11test {

namespace {

std::string g_display;

pid_t Spawn(std::vector<std::string> argv) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // Quiet children: their chatter is not the test's output.
  if (std::FILE* null = std::fopen("/dev/null", "w")) {
    ::dup2(::fileno(null), STDOUT_FILENO);
    ::dup2(::fileno(null), STDERR_FILENO);
  }
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// Xvfb writes its display number to the pipe (inherited across exec) once it
// accepts connections.
std::string StartXvfb(pid_t& pid) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
  ::close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::poll(&p, 1, 200) <= 0) continue;
    char c = 0;
    if (::read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  return number.empty() ? std::string() : ":" + number;
}

bool WaitForTray(const std::string& display) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (dpy == nullptr) return false;
  const Atom selection = XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False);
  bool found = false;
  for (int i = 0; i < 200 && !found; ++i) {
    found = XGetSelectionOwner(dpy, selection) != None;
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  XCloseDisplay(dpy);
  return found;
}

}  // namespace

const std::string& DisplayName() { return g_display; }

}  // namespace linkshelf::x11test

int main(int argc, char** argv) {
  using namespace linkshelf::x11test;
  ::testing::InitGoogleTest(&argc, argv);
  pid_t xvfb = 0;
  g_display = StartXvfb(xvfb);
  if (g_display.empty()) {
    std::fprintf(stderr, "Xvfb did not start (is the xvfb package installed?)\n");
    Stop(xvfb);
    return 1;
  }
  ::setenv("DISPLAY", g_display.c_str(), 1);
  const pid_t trayer = Spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                              "--heighttype", "pixel", "--height", "32"});
  if (!WaitForTray(g_display)) {
    std::fprintf(stderr, "trayer did not take the notification area (is the trayer package installed?)\n");
    Stop(trayer);
    Stop(xvfb);
    return 1;
  }
  // The XEmbed tray on this display, not a desktop's StatusNotifier host.
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("XDG_SESSION_TYPE");
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/linkshelf-test", 1);
  int result = 1;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  Stop(trayer);
  Stop(xvfb);
  return result;
}
