// The link check against local servers: many links on many hosts, each
// answering after a fixed delay, set against the ideal for the checker's
// limits (links x delay / the requests the limits let out at once).
//
//   linkshelf_linkcheck_bench [links=10000] [hosts=100] [delay-ms=20]
//
// The hosts are 127.0.0.2 onwards (Linux routes all of 127/8 to the
// loopback). Prints the time, the ideal, their ratio against the goal of
// 1.5, the peak of requests out at once, the largest gap between two turns
// of the event loop (the window's responsiveness) and the resident memory
// before and after.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/QtLinkChecker.h"
#include "support/LocalWebServer.h"

using namespace linkshelf;
using testing_support::LocalWebServer;
using testing_support::WebAnswer;
using testing_support::WebRequest;

namespace {

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    ::unsetenv(name);
  const int links = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int hostCount = argc > 2 ? std::atoi(argv[2]) : 100;
  const int delayMs = argc > 3 ? std::atoi(argv[3]) : 20;
  const LinkCheckLimits limits;  // the program's own

  std::vector<std::unique_ptr<LocalWebServer>> hosts;
  for (int h = 0; h < hostCount; ++h) {
    const QHostAddress address(QString("127.0.%1.%2").arg((h + 2) / 256).arg((h + 2) % 256));
    hosts.push_back(std::make_unique<LocalWebServer>(
        [delayMs](const WebRequest&) {
          WebAnswer a;
          a.delayMs = delayMs;
          return a;
        },
        address));
    if (!hosts.back()->Listening()) {
      std::fprintf(stderr, "cannot listen on %s\n", qPrintable(address.toString()));
      return 2;
    }
  }
  std::vector<std::string> addresses;
  for (int i = 0; i < links; ++i)
    addresses.push_back(hosts[static_cast<std::size_t>(i % hostCount)]->Url("/page/" + std::to_string(i)));

  QtLinkChecker checker(limits);
  const long before = ResidentKb();
  long peakRss = before;
  int reports = 0;
  bool finished = false;
  qint64 longestGap = 0;
  QElapsedTimer loop;
  QTimer tick;  // the window's turns of the event loop, as its poll would see them
  tick.setInterval(10);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, loop.restart());
    peakRss = std::max(peakRss, ResidentKb());
  });
  QElapsedTimer clock;
  clock.start();
  loop.start();
  tick.start();
  checker.Start(
      addresses, [&](std::size_t, const LinkOutcome&) { ++reports; },
      [&] {
        finished = true;
        app.quit();
      });
  app.exec();
  const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
  const int parallel = std::min(limits.total, limits.perHost * hostCount);
  const double ideal = static_cast<double>(links) * delayMs / 1000.0 / parallel;
  const double ratio = seconds / ideal;
  std::printf("links %d, hosts %d, answer after %d ms, limits %d per host and %d in all\n", links, hostCount, delayMs,
              limits.perHost, limits.total);
  std::printf("checked %d in %.2f s; ideal %.2f s; ratio %.2f (goal 1.5): %s\n", reports, seconds, ideal, ratio,
              ratio <= 1.5 && finished ? "met" : "NOT met");
  std::printf("requests out at once: at most %d in all, %d to one host\n", checker.PeakTotal(), checker.PeakPerHost());
  std::printf("longest gap between turns of the event loop: %lld ms\n", static_cast<long long>(longestGap));
  std::printf("resident memory: %ld kB before, %ld kB at most, %ld kB after\n", before, peakRss, ResidentKb());
  return finished && ratio <= 1.5 ? 0 : 1;
}
