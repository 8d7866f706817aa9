#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

// Runs the event loop until `done` holds or `timeoutMs` has passed, as the
// program's own loop runs: QTest::qWaitFor sleeps between its rounds of
// events, which would set the pace of a run of many network replies.
namespace linkshelf::testing_support {

inline bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QElapsedTimer clock;
  clock.start();
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done() || clock.elapsed() >= timeoutMs) loop.quit();
  });
  check.start(5);
  loop.exec();
  return done();
}

}  // namespace linkshelf::testing_support
