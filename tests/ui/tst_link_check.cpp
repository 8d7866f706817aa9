/*
 * Drives the link checker through real requests and compares what it reports with what each
 * address should give. Site turns a request path into one kind of answer, so the address in a test
 * row names the behaviour it meets. CheckAll starts a check and turns the event loop until the
 * finish callback has come, gathering the reports in a Run; CheckTable builds on it and compares
 * them row by row. The other tests count requests at the servers, make certificates for TLS
 * errors, or cancel a check that is under way.
 */
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "exchange/LinkCheck.h"
#include "platform/linux/QtLinkChecker.h"
#include "support/EventLoopWait.h"
#include "support/LocalWebServer.h"

// The Qt Network checker against servers of the test's own on 127.0.0.1:
// every outcome the window tells apart, from a real socket.
using namespace linkshelf;
using testing_support::LocalWebServer;
using testing_support::WebAnswer;
using testing_support::WebRequest;

namespace {

// Lies well above the 100 ms of /slow, which must still count as an answer, and is what /stall
// runs into. The table expects this time-out to be worded as "1 s", so 700 ms is reported as a
// whole second.
constexpr int kTimeoutMs = 700;
// Upper bound for a whole check, far above the time-outs of single requests used below, so a
// stalled request ends by its own time-out first.
constexpr int kWaitMs = 20000;

// Without a reason the phrase is the plain word "Status", so rows for /status/ paths can look for
// little more than the number in the detail.
WebAnswer Status(int status, std::string reason = {}) {
  WebAnswer a;
  a.status = status;
  a.reason = reason.empty() ? "Status" : reason;
  return a;
}

// The location goes into the header exactly as given, which lets Site send relative addresses and
// other schemes as well as plain paths.
WebAnswer RedirectTo(int status, const std::string& location) {
  WebAnswer a = Status(status, "Redirect");
  a.headers["Location"] = location;
  return a;
}

// The test site: each path one way of answering.
WebAnswer Site(const WebRequest& r) {
  const std::string& p = r.path;
  // Several paths answer HEAD and GET differently, to show when the checker falls back from one to
  // the other.
  const bool head = r.method == "HEAD";
  if (p == "/ok") return Status(200, "OK");
  if (p == "/slow") {
    WebAnswer a = Status(200, "OK");
    a.delayMs = 100;
    return a;
  }
  if (p == "/stall") {
    WebAnswer a;
    a.stall = true;
    return a;
  }
  // Cuts off the eight characters of "/status/", so "/status/404" answers 404. std::stoi throws if
  // no number follows.
  if (p.starts_with("/status/")) return Status(std::stoi(p.substr(8)));
  if (p == "/moved") return RedirectTo(301, "/ok");
  if (p == "/moved308") return RedirectTo(308, "/moved");
  if (p == "/found") return RedirectTo(302, "/ok");
  if (p == "/see") return RedirectTo(303, "/ok");
  if (p == "/temp307") return RedirectTo(307, "/ok");
  if (p == "/mixed") return RedirectTo(301, "/found");
  // Resolved against the directory /relative/, "../ok" is /ok, so the row passes only if the
  // checker resolves against the address that redirected.
  if (p == "/relative/here") return RedirectTo(301, "../ok");
  // The number is how many redirects are still to come: /chain/2 leads to /chain/1, then to
  // /chain/0, which answers 200. /chain/10 therefore takes exactly ten redirects and /chain/11 one
  // more.
  if (p.starts_with("/chain/")) {
    const int left = std::stoi(p.substr(7));
    return left == 0 ? Status(200, "OK") : RedirectTo(301, "/chain/" + std::to_string(left - 1));
  }
  // A circle of two steps, so the repeated address is not the one that directly precedes it:
  // /loop, /loop2, /loop.
  if (p == "/loop") return RedirectTo(302, "/loop2");
  if (p == "/loop2") return RedirectTo(302, "/loop");
  if (p == "/moved-to-dead") return RedirectTo(301, "/status/404");
  if (p == "/to-ftp") return RedirectTo(301, "ftp://files.invalid/pub/");
  if (p == "/no-location") return Status(301, "Moved");
  if (p == "/nohead") return head ? Status(405, "Method Not Allowed") : Status(200, "OK");
  if (p == "/nohead501") return head ? Status(501, "Not Implemented") : Status(200, "OK");
  // Here HEAD gets an ordinary error rather than "method not allowed"; the table still expects the
  // 200 of GET.
  if (p == "/head-404") return head ? Status(404, "Not Found") : Status(200, "OK");
  // HEAD is turned down so that the checker has to use GET, the request whose answer carries the
  // stalling body.
  if (p == "/nohead-endless-body") {
    if (head) return Status(405, "Method Not Allowed");
    WebAnswer a = Status(200, "OK");
    a.body = std::string(1000, 'x');
    a.stallBodyAfter = 1000;
    return a;
  }
  if (p == "/reset") {
    WebAnswer a;
    a.reset = true;
    return a;
  }
  // The connection is reset for HEAD alone, so a failed connection must also lead to a try with
  // GET before it is reported.
  if (p == "/head-reset") {
    if (!head) return Status(200, "OK");
    WebAnswer a;
    a.reset = true;
    return a;
  }
  // Header names are looked up in lower case. The count comes first because at() throws for a
  // header that was not sent.
  if (p == "/agent")
    return r.headers.count("user-agent") && r.headers.at("user-agent") == kLinkCheckUserAgent
               ? Status(200, "OK")
               : Status(403, "Forbidden");
  // The cookie is set on the redirect itself and asked for by the next path, so a checker that
  // drops cookies between the two requests ends at 403.
  if (p == "/cookie") {
    WebAnswer a = RedirectTo(302, "/cookie-check");
    a.headers["Set-Cookie"] = "run=1; Path=/";
    return a;
  }
  if (p == "/cookie-check")
    return r.headers.count("cookie") && r.headers.at("cookie").find("run=1") != std::string::npos
               ? Status(200, "OK")
               : Status(403, "Forbidden");
  return Status(404, "Not Found");
}

// Reports are counted apart from the map because a second report for the same index would only
// overwrite its entry and go unnoticed.
struct Run {
  std::map<std::size_t, LinkOutcome> outcomes;
  int reports = 0;
  bool finished = false;
};

// Starts the check and waits, on the event loop, until it has finished.
bool CheckAll(QtLinkChecker& checker, const std::vector<std::string>& addresses, Run& run) {
  // Both callbacks write into the caller's run by reference, so it has to live as long as they can
  // still be called.
  checker.Start(
      addresses,
      [&run](std::size_t i, const LinkOutcome& o) {
        ++run.reports;
        run.outcomes[i] = o;
      },
      [&run] { run.finished = true; });
  return testing_support::RunEventsUntil([&run] { return run.finished; }, kWaitMs);
}

// One row of the table: the address to check and the outcome it must give. detailHas is a part the
// detail must contain, not its whole wording.
struct Case {
  std::string address;
  LinkStatus status;
  int code;
  std::string finalAddress;  // "-": not checked
  std::string detailHas;
};

// A failed check in here returns from this function only, not from the test that called it. Both
// callers have it as their last statement, so nothing goes on with half-checked results.
void CheckTable(QtLinkChecker& checker, const std::vector<Case>& cases) {
  std::vector<std::string> addresses;
  for (const Case& c : cases) addresses.push_back(c.address);
  Run run;
  QVERIFY(CheckAll(checker, addresses, run));
  // One report for each address, no more and no fewer. This also comes before the loop because the
  // map's operator[] would quietly make up an outcome for a missing index.
  QCOMPARE(run.reports, static_cast<int>(cases.size()));
  // Reports may come in any order; the index passed to the callback is what ties an outcome to its
  // row.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const LinkOutcome& o = run.outcomes[i];
    // The failure message carries the whole outcome, since the compared expressions alone would
    // not tell which address went wrong.
    const QByteArray what = QByteArray::fromStdString(c.address + " -> " + std::string(StatusCaption(o.status)) + " " +
                                                      std::to_string(o.code) + " [" + o.finalAddress + "] " + o.detail);
    QVERIFY2(o.status == c.status, what.constData());
    QVERIFY2(o.code == c.code, what.constData());
    if (c.finalAddress != "-") QVERIFY2(o.finalAddress == c.finalAddress, what.constData());
    QVERIFY2(o.detail.find(c.detailHas) != std::string::npos, what.constData());
  }
}

}  // namespace

class LinkCheckTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before the other slots, so the variables are gone before the first request.
  // Both spellings of the names are cleared.
  void initTestCase() {
    // A proxy of the environment would take the local addresses elsewhere.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      ::unsetenv(name);
  }

  void EachAnswerHasItsOutcome() {
    LocalWebServer site(Site);
    QVERIFY(site.Listening());
    // Listening on port 0 has the system pick a free port. Once the listener is closed nobody
    // answers there, and a connection to it is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/";
    // The port must be read before this, because serverPort() gives 0 when the server is not
    // listening.
    closed.close();
    auto u = [&site](const std::string& path) { return site.Url(path); };
    // In order: requests at once for each host, requests at once in all, time-out in milliseconds,
    // redirects followed.
    QtLinkChecker checker({2, 16, kTimeoutMs, 10});
    // The code is that of the last answer, not of the first redirect: /moved308 goes by 308 to
    // /moved, by 301 to /ok, and ends as 200 after 2 redirects. One temporary step makes the whole
    // way temporary, as /mixed shows with 301 followed by 302. Ten redirects are still followed;
    // /chain/11 stops with the 301 that would have been the eleventh.
    CheckTable(checker,
               {
                   {u("/ok"), LinkStatus::Ok, 200, "", "200 OK"},
                   {u("/slow"), LinkStatus::Ok, 200, "", ""},
                   {u("/status/204"), LinkStatus::Ok, 204, "", ""},
                   {u("/stall"), LinkStatus::TimedOut, 0, "", "No answer within 1 s"},
                   {u("/status/404"), LinkStatus::NotFound, 404, "", "404"},
                   {u("/status/410"), LinkStatus::NotFound, 410, "", "410"},
                   {u("/status/401"), LinkStatus::Refused, 401, "", "401"},
                   {u("/status/403"), LinkStatus::Refused, 403, "", "403"},
                   {u("/status/429"), LinkStatus::Refused, 429, "", "429"},
                   {u("/status/500"), LinkStatus::Refused, 500, "", "500"},
                   {u("/status/503"), LinkStatus::Refused, 503, "", "503"},
                   {u("/moved"), LinkStatus::MovedPermanently, 200, u("/ok"), "1 redirect"},
                   {u("/moved308"), LinkStatus::MovedPermanently, 200, u("/ok"), "2 redirects"},
                   {u("/relative/here"), LinkStatus::MovedPermanently, 200, u("/ok"), ""},
                   {u("/chain/10"), LinkStatus::MovedPermanently, 200, u("/chain/0"), "10 redirects"},
                   {u("/found"), LinkStatus::MovedTemporarily, 200, u("/ok"), ""},
                   {u("/see"), LinkStatus::MovedTemporarily, 200, u("/ok"), ""},
                   {u("/temp307"), LinkStatus::MovedTemporarily, 200, u("/ok"), ""},
                   {u("/mixed"), LinkStatus::MovedTemporarily, 200, u("/ok"), ""},
                   {u("/chain/11"), LinkStatus::RedirectLoop, 301, "-", "More than 10 redirects"},
                   {u("/loop"), LinkStatus::RedirectLoop, 302, u("/loop"), "Redirects back to"},
                   {u("/moved-to-dead"), LinkStatus::NotFound, 404, u("/status/404"), "at " + u("/status/404")},
                   {u("/to-ftp"), LinkStatus::MovedPermanently, 301, "ftp://files.invalid/pub/", "not checked"},
                   {u("/no-location"), LinkStatus::Refused, 301, "", "without the address"},
                   {u("/nohead"), LinkStatus::Ok, 200, "", ""},
                   {u("/nohead501"), LinkStatus::Ok, 200, "", ""},
                   {u("/head-404"), LinkStatus::Ok, 200, "", ""},
                   // The body is never read: a body that never ends is no time-out.
                   {u("/nohead-endless-body"), LinkStatus::Ok, 200, "", ""},
                   {u("/reset"), LinkStatus::ConnectionFailed, 0, "", "reset"},
                   {u("/head-reset"), LinkStatus::Ok, 200, "", ""},
                   {u("/agent"), LinkStatus::Ok, 200, "", ""},
                   {u("/cookie"), LinkStatus::MovedTemporarily, 200, u("/cookie-check"), ""},
                   {refused, LinkStatus::ConnectionFailed, 0, "", "refused"},
                   {"http://nothing.invalid/", LinkStatus::HostNotFound, 0, "", "Host not found"},
                   {"http://nothing.invalid/other", LinkStatus::HostNotFound, 0, "", "Host not found"},
                   {"mailto:someone@example.org", LinkStatus::NotChecked, 0, "", "Not a web address"},
                   {"file:///home/someone/page.html", LinkStatus::NotChecked, 0, "", ""},
                   {"javascript:void(0)", LinkStatus::NotChecked, 0, "", ""},
                   {"place:sort=8&maxResults=10", LinkStatus::NotChecked, 0, "", ""},
                   {"data:text/html,hello", LinkStatus::NotChecked, 0, "", ""},
                   {"http://", LinkStatus::NotChecked, 0, "", "Not a valid web address"},
               });
  }

  // A server asked only HEAD when HEAD works, and GET once when it does not.
  void GetOnlyWhereHeadFails() {
    LocalWebServer site(Site);
    QtLinkChecker checker({2, 16, kTimeoutMs, 10});
    Run run;
    // The 401 belongs here because it is an error that HEAD is trusted to report: it must not
    // cause a GET, unlike the 404 of /head-404.
    QVERIFY(CheckAll(checker, {site.Url("/ok"), site.Url("/status/401")}, run));
    QCOMPARE(site.gets, 0);
    QCOMPARE(site.heads, 2);
    Run again;
    QVERIFY(CheckAll(checker, {site.Url("/nohead")}, again));
    // The counters belong to the site and run on from the first check, where gets was 0, so this
    // one GET comes from /nohead.
    QCOMPARE(site.gets, 1);
  }

  // Makes one key and two certificates with the openssl program, serves Site over TLS with each,
  // and expects the detail to name the particular fault.
  void TlsFaultsAreNamed() {
    if (QStandardPaths::findExecutable("openssl").isEmpty()) QSKIP("openssl is not installed");
    QTemporaryDir dir;
    const QString key = dir.filePath("key.pem");
    // True only if the program ended within 30 seconds with exit code 0; a program that could not
    // be started also gives false.
    auto openssl = [](const QStringList& args) {
      QProcess p;
      p.start("openssl", args);
      return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", dir.filePath("self.pem"),
                     "-days", "30", "-subj", "/CN=127.0.0.1"}));
    // The request is signed with the same key as the first certificate, so one key file serves
    // both servers. The certificate made from it is self-signed too, yet its row expects
    // "expired": that fault has to win over the other.
    QVERIFY(openssl({"req", "-new", "-key", key, "-subj", "/CN=127.0.0.1", "-out", dir.filePath("req.csr")}));
    // Ended yesterday.
    QVERIFY(openssl({"x509", "-req", "-in", dir.filePath("req.csr"), "-signkey", key, "-days", "-1", "-out",
                     dir.filePath("expired.pem")}));
    // Gives an empty pointer if the key or the certificate cannot be opened, for instance because
    // openssl wrote no file; the check after both calls catches that.
    auto server = [&](const QString& cert) {
      QFile k(key), c(cert);
      if (!k.open(QIODevice::ReadOnly) || !c.open(QIODevice::ReadOnly)) return std::unique_ptr<LocalWebServer>();
      QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
      tls.setPrivateKey(QSslKey(k.readAll(), QSsl::Rsa));
      tls.setLocalCertificate(QSslCertificate(c.readAll()));
      return std::make_unique<LocalWebServer>(Site, QHostAddress::LocalHost, tls);
    };
    const auto self = server(dir.filePath("self.pem"));
    const auto expired = server(dir.filePath("expired.pem"));
    QVERIFY(self && self->Listening() && expired && expired->Listening());
    // A longer time-out than kTimeoutMs, as a slow handshake would otherwise show up as TimedOut
    // instead of TlsError.
    QtLinkChecker checker({2, 16, 5000, 10});
    CheckTable(checker, {
                            {self->Url("/ok", "https"), LinkStatus::TlsError, 0, "", "self-signed"},
                            {expired->Url("/ok", "https"), LinkStatus::TlsError, 0, "", "expired"},
                        });
  }

  // Never more requests at once than the limits, measured at the servers.
  void KeepsToTheLimits() {
    // The delay keeps requests open long enough to overlap; with instant answers the peaks might
    // stay below the limits.
    auto slow = [](const WebRequest&) {
      WebAnswer a = Status(200, "OK");
      a.delayMs = 30;
      return a;
    };
    std::vector<std::unique_ptr<LocalWebServer>> hosts;
    std::vector<std::string> addresses;
    // Four servers with twelve pages each make the 48 addresses counted below.
    for (int h = 0; h < 4; ++h) {
      hosts.push_back(std::make_unique<LocalWebServer>(slow));
      for (int i = 0; i < 12; ++i) addresses.push_back(hosts.back()->Url("/page/" + std::to_string(i)));
    }
    // Two for each of four hosts would allow eight at once, so the total of six is the limit that
    // takes hold.
    QtLinkChecker checker({2, 6, 5000, 10});
    Run run;
    QVERIFY(CheckAll(checker, addresses, run));
    QCOMPARE(run.reports, 48);
    for (const auto& host : hosts) QVERIFY(host->peakOpen <= 2);
    QVERIFY(checker.PeakPerHost() <= 2);
    QVERIFY(checker.PeakTotal() <= 6);
    // The limit is also reached, not just kept. With two at most for each host, six at once need
    // three hosts, so servers that differ only in their port must count as separate hosts.
    QCOMPARE(checker.PeakTotal(), 6);
  }

  // Nothing reaches the caller after Cancel; the next check runs clean.
  void CancelStopsAtOnce() {
    LocalWebServer site(Site);
    QtLinkChecker checker({2, 16, 5000, 10});
    Run first;
    checker.Start(
        {site.Url("/stall"), site.Url("/stall"), site.Url("/ok")},
        [&first](std::size_t, const LinkOutcome&) { ++first.reports; }, [&first] { first.finished = true; });
    // Waits until two requests have arrived at the server, so that the cancel meets requests under
    // way and not merely queued ones.
    QVERIFY(testing_support::RunEventsUntil([&site] { return site.requests >= 2; }, kWaitMs));
    checker.Cancel();
    QVERIFY(!checker.Running());
    Run second;
    // The same checker is used again, and its event loop run gives late reports of the first check
    // their chance to appear. The checks on first come after it for that reason.
    QVERIFY(CheckAll(checker, {site.Url("/ok")}, second));
    QCOMPARE(second.reports, 1);
    QVERIFY(!first.finished);
    QVERIFY(first.reports <= 1);  // only /ok may have answered before the cancel
  }

  // A report that closes the window cancels from inside a reply's signal;
  // the checker may go right after, while the event loop has not run.
  void CancelInsideAReportThenGone() {
    LocalWebServer site(Site);
    // Held by pointer so that the test can destroy the checker at a chosen moment, before the
    // event loop turns again.
    auto checker = std::make_unique<QtLinkChecker>(LinkCheckLimits{2, 16, 5000, 10});
    int reports = 0;
    checker->Start(
        {site.Url("/ok"), site.Url("/stall"), site.Url("/stall")},
        [&](std::size_t, const LinkOutcome&) {
          ++reports;
          checker->Cancel();
        },
        [] { QFAIL("a cancelled check never finishes"); });
    QVERIFY(testing_support::RunEventsUntil([&] { return reports > 0; }, kWaitMs));
    QVERIFY(!checker->Running());
    checker.reset();
    // Two stalled addresses were still open at the cancel, so a second report would mean that one
    // of them got through.
    QCOMPARE(reports, 1);
  }
};

// Supplies main(). The moc file is included after it because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_MAIN(LinkCheckTest)
#include "tst_link_check.moc"
