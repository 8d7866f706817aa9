#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "exchange/LinkCheck.h"

// The course of a check without the network: the requests the limits let
// out, and how a host that is not found ends its other addresses at once.
namespace linkshelf {
namespace {

TEST(LinkCheckRun, HostKeys) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"http://Example.ORG/page", "http://example.org:80"},
      {"HTTPS://example.org", "https://example.org:443"},
      {"http://user:pw@example.org:8080/x?y#z", "http://example.org:8080"},
      {"http://[::1]:81/", "http://[::1]:81"},
      {"http://example.org:8o/", std::nullopt},
      {"http:///path", std::nullopt},
      {"http:example.org", std::nullopt},
      {"ftp://example.org/", std::nullopt},
      {"mailto:a@example.org", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [address, key] : cases) EXPECT_EQ(HostKey(address), key) << address;
}

// Requests out at once, per host and in all, never above the limits, and
// every address checked once its requests are answered.
TEST(LinkCheckRun, KeepsToTheLimitsAndHostsTakeTurns) {
  std::vector<std::string> addresses;
  for (int h = 0; h < 5; ++h)
    for (int i = 0; i < 10; ++i) addresses.push_back("http://h" + std::to_string(h) + ".test/" + std::to_string(i));
  LinkCheckRun run(addresses, {2, 7, 1000, 10});
  std::vector<LinkRequest> out;
  std::map<std::string, int> perHost;
  auto pull = [&] {
    while (auto r = run.NextRequest()) {
      out.push_back(*r);
      EXPECT_LE(++perHost[*HostKey(r->address)], 2);
      EXPECT_LE(static_cast<int>(out.size()), 7);
    }
  };
  pull();
  ASSERT_EQ(out.size(), 7u);
  // The first turn goes round the hosts before any takes its second place.
  for (int h = 0; h < 5; ++h)
    EXPECT_EQ(*HostKey(out[static_cast<std::size_t>(h)].address),
              *HostKey(addresses[static_cast<std::size_t>(h * 10)]));
  std::size_t settled = 0;
  while (!out.empty()) {
    const LinkRequest r = out.front();
    out.erase(out.begin());
    --perHost[*HostKey(r.address)];
    run.Answer(r, {LinkAnswer::Kind::Status, 200, {}, "OK"});
    settled += run.TakeOutcomes().size();
    pull();
  }
  EXPECT_EQ(settled, addresses.size());
  EXPECT_TRUE(run.Done());
}

// Offline, every host is not found: one request each, not one per address.
TEST(LinkCheckRun, AHostNotFoundEndsItsOtherAddressesWithoutARequest) {
  std::vector<std::string> addresses;
  for (int i = 0; i < 100; ++i) addresses.push_back("http://gone.test/" + std::to_string(i));
  addresses.push_back("mailto:x@gone.test");
  LinkCheckRun run(addresses, {2, 16, 1000, 10});
  auto first = run.TakeOutcomes();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].second.status, LinkStatus::NotChecked);
  int requests = 0;
  std::vector<LinkRequest> out;
  while (auto r = run.NextRequest()) out.push_back(*r), ++requests;
  for (const LinkRequest& r : out) run.Answer(r, {LinkAnswer::Kind::HostNotFound, 0, {}, {}});
  EXPECT_EQ(requests, 2);
  EXPECT_FALSE(run.NextRequest());
  EXPECT_TRUE(run.Done());
  const auto rest = run.TakeOutcomes();
  EXPECT_EQ(rest.size(), 100u);
  for (const auto& [index, outcome] : rest) EXPECT_EQ(outcome.status, LinkStatus::HostNotFound) << index;
}

// A redirect goes on at once (its address at the front of its host's line),
// and a refused HEAD is asked again as GET, once.
TEST(LinkCheckRun, RedirectsAndTheGetAfterARefusedHead) {
  LinkCheckRun run({"http://a.test/old", "http://a.test/other", "http://a.test/third"}, {1, 16, 1000, 10});
  auto r = run.NextRequest();
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->head);
  EXPECT_FALSE(run.NextRequest());
  run.Answer(*r, {LinkAnswer::Kind::Status, 405, {}, "Method Not Allowed"});
  r = run.NextRequest();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->address, "http://a.test/old");
  EXPECT_FALSE(r->head);
  run.Answer(*r, {LinkAnswer::Kind::Status, 301, "http://a.test/new", "Moved"});
  r = run.NextRequest();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->address, "http://a.test/new");
  EXPECT_FALSE(r->head);  // the same server: it still refuses HEAD
  run.Answer(*r, {LinkAnswer::Kind::Status, 405, {}, "Method Not Allowed"});
  const auto outcomes = run.TakeOutcomes();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].second.status, LinkStatus::Refused);
  EXPECT_EQ(outcomes[0].second.code, 405);
  EXPECT_EQ(outcomes[0].second.finalAddress, "http://a.test/new");
}

}  // namespace
}  // namespace linkshelf
