#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ports/LinkChecker.h"

// The course of a link check without the network: which request goes next
// within the limits, and what each answer means. A LinkChecker
// implementation sends the requests this gives and hands back what came of
// each as a LinkAnswer; everything decided here is tested without a socket.
namespace linkshelf {

// What one request came back with, as the network layer saw it.
struct LinkAnswer {
  enum class Kind { Status, HostNotFound, Refused, Reset, TimedOut, Tls, Failed };
  Kind kind = Kind::Status;
  int status = 0;
  // The Location header of a redirect, made absolute against the request's
  // address (relative ones are common).
  std::string location;
  // The status's reason phrase, the TLS reason, or the network's own words.
  std::string detail;
};

struct LinkRequest {
  std::size_t index = 0;  // the address's, as Start was given
  std::string address;
  bool head = true;  // HEAD; false: GET, of which only the headers are read
};

// "http" or "https" (any letter case) with a host; the host's key for the
// per-host limit ("http://example.org:80"), or nullopt for anything else.
std::optional<std::string> HostKey(std::string_view address);

// The words the window shows for a status ("Moved permanently").
std::string_view StatusCaption(LinkStatus status);

class LinkCheckRun {
 public:
  LinkCheckRun(std::vector<std::string> addresses, LinkCheckLimits limits);

  // The next request the limits allow, or nullopt while all the allowed
  // ones are out or nothing waits. Hosts take turns.
  std::optional<LinkRequest> NextRequest();
  // What came of a request NextRequest gave; its place is free again.
  void Answer(const LinkRequest& request, const LinkAnswer& answer);
  // The outcomes settled since the last call, with their addresses' indexes;
  // those that need no request are there from the start.
  std::vector<std::pair<std::size_t, LinkOutcome>> TakeOutcomes();

  bool Done() const { return settled_ == probes_.size(); }
  std::size_t Size() const { return probes_.size(); }
  int InFlight() const { return inFlight_; }

 private:
  struct Probe {
    std::string address;  // the current one: the stored address, then each redirect's target
    std::string host;
    bool head = true;
    bool triedGet = false;
    bool permanent = true;  // every redirect so far was 301 or 308
    int hops = 0;
    std::vector<std::string> visited;
  };
  struct Host {
    std::deque<std::size_t> waiting;
    int inFlight = 0;
    bool ready = false;  // in ready_
  };
  void Queue(std::size_t index, bool first);
  void MarkReady(const std::string& key, Host& host);
  void Settle(std::size_t index, LinkOutcome outcome);
  void Redirect(std::size_t index, const LinkAnswer& answer);
  void Final(std::size_t index, const LinkAnswer& answer);
  void HostGone(const std::string& key, const std::string& detail);

  LinkCheckLimits limits_;
  std::vector<Probe> probes_;
  std::unordered_map<std::string, Host> hosts_;
  std::deque<std::string> ready_;              // hosts with a waiting probe and a free place
  std::unordered_set<std::string> deadHosts_;  // not found: no more requests go there
  std::vector<std::pair<std::size_t, LinkOutcome>> outcomes_;
  std::size_t settled_ = 0;
  int inFlight_ = 0;
};

}  // namespace linkshelf
