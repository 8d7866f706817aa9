#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Checks whether web addresses still answer. The core hands over the
// addresses and hears of each outcome; how the requests travel is the
// implementation's (the Qt one is platform/linux/QtLinkChecker).
namespace linkshelf {

enum class LinkStatus {
  Ok,
  MovedPermanently,  // 301/308 all the way: the final address replaces the stored one
  MovedTemporarily,  // 302/303/307 somewhere on the way
  NotFound,          // 404/410
  Refused,           // 401/403/429/5xx and any other error status
  RedirectLoop,      // a redirect back to an address already visited, or more than the hops allowed
  TimedOut,
  HostNotFound,
  ConnectionFailed,  // refused or reset
  TlsError,
  NotChecked,  // not http or https
};

struct LinkOutcome {
  LinkStatus status = LinkStatus::NotChecked;
  int code = 0;              // the final HTTP status, 0 when none was received
  std::string finalAddress;  // where the redirects ended; empty without redirects
  std::string detail;        // what the user reads besides the status
  bool operator==(const LinkOutcome&) const = default;
};

struct LinkCheckLimits {
  int perHost = 2;        // requests at once to one host
  int total = 16;         // requests at once in all
  int timeoutMs = 10000;  // for each request, from its start to its answer
  int maxRedirects = 10;
};

class LinkChecker {
 public:
  virtual ~LinkChecker() = default;
  // Reports each address's outcome once, by its index, on the thread that
  // called Start and never inside Start itself; then `finished`. A check
  // already running is cancelled first.
  using Report = std::function<void(std::size_t index, const LinkOutcome& outcome)>;
  virtual void Start(std::vector<std::string> addresses, Report report, std::function<void()> finished) = 0;
  // Stops at once: no report or `finished` comes after it returns.
  virtual void Cancel() = 0;
  virtual bool Running() const = 0;
};

}  // namespace linkshelf
