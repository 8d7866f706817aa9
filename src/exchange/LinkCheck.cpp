/*
 * Chooses the next request of a link check and turns each answer into a further request or a final
 * outcome. Every web address is a probe waiting at its host, and ready_ lists the hosts that may
 * send. NextRequest takes a probe from there, and Answer frees its place, then queues it again for
 * a GET or a redirect, or settles it. Each request handed out must come back through Answer, or
 * its place stays taken and Done stays false. Nothing here locks, so calls on one run must not
 * overlap.
 */
#include "exchange/LinkCheck.h"

#include <algorithm>

namespace linkshelf {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool IsRedirect(int status) {
  // Other 3xx codes, such as 304, are not followed and end in Final as a success.
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A server that refuses HEAD, or answers it otherwise than it answers GET:
// 405 and 501 say so, and many answer HEAD with another error status while
// GET works. 401, 407 and 429 would answer GET the same, and a second
// request after 429 would be rude.
bool WrongHeadAnswer(int status) { return status >= 400 && status != 401 && status != 407 && status != 429; }

std::string StatusText(const LinkAnswer& answer) {
  std::string text = std::to_string(answer.status);
  if (!answer.detail.empty()) text += " " + answer.detail;
  return text;
}

}  // namespace

std::optional<std::string> HostKey(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string scheme = Lower(address.substr(0, colon));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view rest = address.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);
  // Cut before '@' and ':' are looked for, so that those in a path or query are not taken for user
  // info or a port.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // User info goes first, as a ':' between name and password would otherwise pass for the one
  // before the port.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  // An IPv6 host holds colons of its own, so its port is sought only after the bracket:
  // "[::1]:8080" gives "[::1]" and "8080".
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    port = authority.substr(close + 1);
    if (!port.empty() && port.front() != ':') return std::nullopt;
    if (!port.empty()) port.remove_prefix(1);
  } else if (const std::size_t p = authority.rfind(':'); p != std::string_view::npos) {
    host = authority.substr(0, p);
    port = authority.substr(p + 1);
  }
  if (host.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const std::string portText = port.empty() ? (scheme == "http" ? "80" : "443") : std::string(port);
  return scheme + "://" + Lower(host) + ":" + portText;
}

std::string_view StatusCaption(LinkStatus status) {
  switch (status) {
    case LinkStatus::Ok: return "OK";
    case LinkStatus::MovedPermanently: return "Moved permanently";
    case LinkStatus::MovedTemporarily: return "Moved for now";
    case LinkStatus::NotFound: return "Not found / Gone";
    case LinkStatus::Refused: return "Refused by the server";
    case LinkStatus::RedirectLoop: return "Redirect loop";
    case LinkStatus::TimedOut: return "Timed out";
    case LinkStatus::HostNotFound: return "Host not found";
    case LinkStatus::ConnectionFailed: return "Connection refused or reset";
    case LinkStatus::TlsError: return "TLS error";
    case LinkStatus::NotChecked: return "Not checked";
  }
  return "";
}

LinkCheckRun::LinkCheckRun(std::vector<std::string> addresses, LinkCheckLimits limits) : limits_(limits) {
  // With a limit of 0 no request could ever go out and the run would never be done.
  limits_.perHost = std::max(1, limits_.perHost);
  limits_.total = std::max(1, limits_.total);
  probes_.resize(addresses.size());
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    Probe& probe = probes_[i];
    probe.address = std::move(addresses[i]);
    // The start counts as visited, so a redirect back to it is a loop.
    probe.visited.push_back(probe.address);
    const auto host = HostKey(probe.address);
    if (!host) {
      const std::string lower = Lower(probe.address);
      // Tells a malformed web address ("http:/x") from another kind ("mailto:"); both are settled
      // here without a request.
      const bool web = lower.starts_with("http:") || lower.starts_with("https:");
      Settle(i, {LinkStatus::NotChecked, 0, {}, web ? "Not a valid web address" : "Not a web address"});
      continue;
    }
    probe.host = *host;
    Queue(i, false);
  }
}

void LinkCheckRun::Queue(std::size_t index, bool first) {
  Probe& probe = probes_[index];
  // The host may have been found dead after this probe was redirected towards it, so the set is
  // asked on every queueing.
  if (deadHosts_.contains(probe.host)) {
    Settle(index, {LinkStatus::HostNotFound, 0, probe.hops > 0 ? probe.address : std::string(), "Host not found"});
    return;
  }
  Host& host = hosts_[probe.host];
  // A probe already under way goes to the front, so it is finished before new ones on that host
  // are begun.
  if (first)
    host.waiting.push_front(index);
  else
    host.waiting.push_back(index);
  MarkReady(probe.host, host);
}

void LinkCheckRun::MarkReady(const std::string& key, Host& host) {
  // The ready flag keeps a host from standing in ready_ twice, which would give it more than its
  // turn.
  if (host.ready || host.waiting.empty() || host.inFlight >= limits_.perHost) return;
  host.ready = true;
  ready_.push_back(key);
}

std::optional<LinkRequest> LinkCheckRun::NextRequest() {
  while (inFlight_ < limits_.total && !ready_.empty()) {
    const std::string key = std::move(ready_.front());
    ready_.pop_front();
    Host& host = hosts_[key];
    host.ready = false;
    // HostGone can empty a host that still stands in ready_; such an entry is dropped here.
    if (host.waiting.empty() || host.inFlight >= limits_.perHost) continue;
    const std::size_t index = host.waiting.front();
    host.waiting.pop_front();
    ++host.inFlight;
    ++inFlight_;
    // A host with more to send goes to the back of the line. With two probes at A and one at B the
    // order is A, B, A.
    MarkReady(key, host);
    const Probe& probe = probes_[index];
    return LinkRequest{index, probe.address, probe.head};
  }
  return std::nullopt;
}

void LinkCheckRun::Answer(const LinkRequest& request, const LinkAnswer& answer) {
  if (request.index >= probes_.size()) return;
  Probe& probe = probes_[request.index];
  {
    // The place is freed first, while probe.host still names the host the request went to;
    // Redirect may change it.
    Host& host = hosts_[probe.host];
    if (host.inFlight > 0) --host.inFlight;
    if (inFlight_ > 0) --inFlight_;
    MarkReady(probe.host, host);
  }
  // triedGet allows one retry for each host reached. A timeout, a TLS error or a refused
  // connection is not tried again with GET.
  const bool retryWithGet = probe.head && !probe.triedGet &&
                            ((answer.kind == LinkAnswer::Kind::Status && WrongHeadAnswer(answer.status)) ||
                             answer.kind == LinkAnswer::Kind::Reset || answer.kind == LinkAnswer::Kind::Failed);
  if (retryWithGet) {
    probe.head = false;
    probe.triedGet = true;
    Queue(request.index, true);
    return;
  }
  // Stays empty without a redirect, so an outcome names an address only when it differs from the
  // stored one.
  const std::string via = probe.hops > 0 ? probe.address : std::string();
  switch (answer.kind) {
    case LinkAnswer::Kind::Status:
      if (IsRedirect(answer.status))
        Redirect(request.index, answer);
      else
        Final(request.index, answer);
      return;
    case LinkAnswer::Kind::HostNotFound:
      Settle(request.index, {LinkStatus::HostNotFound, 0, via, "Host not found"});
      HostGone(probe.host, "Host not found");
      return;
    case LinkAnswer::Kind::Refused:
      Settle(request.index, {LinkStatus::ConnectionFailed, 0, via, "Connection refused"});
      return;
    case LinkAnswer::Kind::Reset:
      Settle(request.index, {LinkStatus::ConnectionFailed, 0, via, "Connection reset"});
      return;
    case LinkAnswer::Kind::TimedOut:
      // Rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2.
      Settle(request.index, {LinkStatus::TimedOut, 0, via,
                             "No answer within " + std::to_string((limits_.timeoutMs + 999) / 1000) + " s"});
      return;
    case LinkAnswer::Kind::Tls:
      Settle(request.index,
             {LinkStatus::TlsError, 0, via, answer.detail.empty() ? "TLS handshake failed" : answer.detail});
      return;
    case LinkAnswer::Kind::Failed:
      Settle(request.index,
             {LinkStatus::ConnectionFailed, 0, via, answer.detail.empty() ? "Connection failed" : answer.detail});
      return;
  }
}

void LinkCheckRun::Redirect(std::size_t index, const LinkAnswer& answer) {
  Probe& probe = probes_[index];
  if (answer.location.empty()) {
    Settle(index, {LinkStatus::Refused, answer.status, probe.hops > 0 ? probe.address : std::string(),
                   StatusText(answer) + ", without the address it redirects to"});
    return;
  }
  ++probe.hops;
  // One temporary step is enough to lose this for good: 301 then 302 counts as moved for now.
  probe.permanent = probe.permanent && (answer.status == 301 || answer.status == 308);
  const bool loop = std::find(probe.visited.begin(), probe.visited.end(), answer.location) != probe.visited.end();
  // The hop is already counted, so with a limit of 5 the sixth redirect ends the probe.
  if (loop || probe.hops > limits_.maxRedirects) {
    Settle(index, {LinkStatus::RedirectLoop, answer.status, answer.location,
                   loop ? "Redirects back to " + answer.location
                        : "More than " + std::to_string(limits_.maxRedirects) + " redirects"});
    return;
  }
  probe.visited.push_back(answer.location);
  const auto host = HostKey(answer.location);
  if (!host) {
    // Somewhere this check does not go (an ftp: address): the move itself is the outcome.
    Settle(index, {probe.permanent ? LinkStatus::MovedPermanently : LinkStatus::MovedTemporarily, answer.status,
                   answer.location, StatusText(answer) + ", to an address that is not checked"});
    return;
  }
  probe.address = answer.location;
  // A new host has not refused HEAD yet, so it is asked that way first. On the same host a probe
  // that fell back to GET stays with it.
  if (*host != probe.host) {
    probe.host = *host;
    probe.head = true;
    probe.triedGet = false;
  }
  Queue(index, true);
}

void LinkCheckRun::Final(std::size_t index, const LinkAnswer& answer) {
  const Probe& probe = probes_[index];
  const bool moved = probe.hops > 0;
  const std::string via = moved ? probe.address : std::string();
  const int s = answer.status;
  // Redirects were handled before, so any status left below 400 counts as reached.
  if (s < 400) {
    if (!moved) {
      Settle(index, {LinkStatus::Ok, s, {}, StatusText(answer)});
    } else {
      Settle(index, {probe.permanent ? LinkStatus::MovedPermanently : LinkStatus::MovedTemporarily, s, via,
                     std::to_string(probe.hops) + (probe.hops == 1 ? " redirect" : " redirects")});
    }
    return;
  }
  std::string detail = StatusText(answer);
  if (moved) detail += " at " + via;
  Settle(index, {s == 404 || s == 410 ? LinkStatus::NotFound : LinkStatus::Refused, s, via, detail});
}

void LinkCheckRun::HostGone(const std::string& key, const std::string& detail) {
  // Entered before the queue is emptied, so probes redirected here later are settled by Queue.
  // Requests already out to this host still get their own answers.
  deadHosts_.insert(key);
  Host& host = hosts_[key];
  while (!host.waiting.empty()) {
    const std::size_t index = host.waiting.front();
    host.waiting.pop_front();
    const Probe& probe = probes_[index];
    Settle(index, {LinkStatus::HostNotFound, 0, probe.hops > 0 ? probe.address : std::string(), detail});
  }
}

void LinkCheckRun::Settle(std::size_t index, LinkOutcome outcome) {
  // Must happen once for each probe, as Done compares this count with the number of probes.
  ++settled_;
  Probe& probe = probes_[index];
  // A settled probe follows no more redirects, so its list is no longer needed.
  probe.visited = {};
  outcomes_.emplace_back(index, std::move(outcome));
}

std::vector<std::pair<std::size_t, LinkOutcome>> LinkCheckRun::TakeOutcomes() {
  std::vector<std::pair<std::size_t, LinkOutcome>> out;
  // The swap leaves the member empty, so each outcome is handed out once, in the order of settling
  // and not of index.
  out.swap(outcomes_);
  return out;
}

}  // namespace linkshelf
