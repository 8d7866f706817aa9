/*
 * Runs a list of link checks over Qt Network, one run at a time. Start sets up a run and posts the
 * first Pump; Pump reports what is settled, sends the requests the run allows and ends the run
 * once it is done. Each reply comes back through Finished, which turns it into an answer, gives
 * that to the run and pumps again. A run has its own network manager, and generation_ rises with
 * each Start and Cancel, so that code which called out to a report, or was posted earlier, can
 * tell that its run is over.
 */
#include "platform/linux/QtLinkChecker.h"

#include <QNetworkCookieJar>
#include <QNetworkProxyFactory>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace linkshelf {

namespace {

std::string ToStd(const QString& text) { return text.toStdString(); }

// What the user reads of a failed handshake: the certificate's fault when
// the TLS layer named one ("The certificate has expired").
std::string TlsReason(const QList<QSslError>& errors, const QString& fallback) {
  // Distinct texts are joined by "; ". The same fault found on two certificates of a chain is
  // named once, as a text already contained in the result is skipped.
  std::string out;
  for (const QSslError& error : errors) {
    if (error.error() == QSslError::NoError) continue;
    const std::string text = ToStd(error.errorString());
    if (out.find(text) != std::string::npos) continue;
    if (!out.empty()) out += "; ";
    out += text;
  }
  return out.empty() ? ToStd(fallback) : out;
}

}  // namespace

QtLinkChecker::QtLinkChecker(LinkCheckLimits limits) : limits_(limits) {
  // The desktop's proxy (its environment and settings), as a browser would go.
  QNetworkProxyFactory::setUseSystemConfiguration(true);
}

QtLinkChecker::~QtLinkChecker() {
  Cancel();
  // Not inside one of its replies' signals here: the managers Cancel left
  // for the event loop go now, with their replies, loop or not.
  const QObjectList left = children();  // a copy: each delete takes one out of children()
  qDeleteAll(left);
}

void QtLinkChecker::Start(std::vector<std::string> addresses, Report report, std::function<void()> finished) {
  Cancel();
  manager_ = std::make_unique<QNetworkAccessManager>();
  manager_->setCookieJar(new QNetworkCookieJar(manager_.get()));
  manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  run_.emplace(std::move(addresses), limits_);
  report_ = std::move(report);
  finished_ = std::move(finished);
  peakTotal_ = 0;
  peakPerHost_ = 0;
  // On a new checker Cancel has raised the generation from 0 to 1 and this makes it 2. The posted
  // call pumps only while it is still 2, so a Cancel or second Start before the event loop runs
  // makes it do nothing.
  const unsigned generation = ++generation_;
  // Never inside Start: the caller is still setting up what reports reach.
  QTimer::singleShot(0, this, [this, generation] {
    if (generation == generation_ && run_) Pump();
  });
}

void QtLinkChecker::Cancel() {
  ++generation_;
  // The map is emptied before the aborts, and each reply is disconnected first, because abort
  // emits finished at once and would otherwise lead back into Finished during the loop.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [reply, state] : pending) {
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
  perHost_.clear();
  run_.reset();
  report_ = nullptr;
  finished_ = nullptr;
  // Cancel may run inside a reply's signal (a report that closes the
  // window): the manager goes once that has returned.
  if (manager_) {
    QNetworkAccessManager* old = manager_.release();
    old->setParent(this);
    old->deleteLater();
  }
}

void QtLinkChecker::Pump() {
  // On false the run this call belonged to is gone. If the report started another, that run has
  // its own Pump posted.
  if (!Deliver()) return;
  while (run_) {
    auto request = run_->NextRequest();
    if (!request) break;
    Send(std::move(*request));
  }
  if (run_ && run_->Done()) {
    // Taken out first, since Cancel clears finished_. It is called last, with the run already
    // gone, so it may call Start again.
    auto finished = std::move(finished_);
    Cancel();
    if (finished) finished();
  }
}

bool QtLinkChecker::Deliver() {
  const unsigned generation = generation_;
  for (auto& [index, outcome] : run_->TakeOutcomes()) {
    if (report_) report_(index, outcome);
    // A report may call Cancel or Start, which destroys the run being delivered. The changed
    // generation shows it, and the remaining outcomes are dropped.
    if (generation != generation_) return false;
  }
  return true;
}

void QtLinkChecker::Send(LinkRequest request) {
  const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(request.address), QUrl::TolerantMode);
  Pending pending{request, HostKey(request.address).value_or(std::string()), false, std::nullopt, {}};
  QNetworkRequest net(url);
  net.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kLinkCheckUserAgent));
  net.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  net.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
  net.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  net.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  QNetworkReply* reply = request.head ? manager_->head(net) : manager_->get(net);

  // This request is not in pending_ yet, hence the one added: with two out, it is the third.
  const int out = static_cast<int>(pending_.size()) + 1;
  const int host = ++perHost_[pending.host];
  peakTotal_ = std::max(peakTotal_, out);
  peakPerHost_ = std::max(peakPerHost_, host);
  pending_.emplace(reply, std::move(pending));

  // The timer is the reply's child and goes with it. Its abort ends in Finished, where timedOut
  // tells it from other aborts.
  auto* timer = new QTimer(reply);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, this, [this, reply] {
    const auto it = pending_.find(reply);
    if (it == pending_.end()) return;
    it->second.timedOut = true;
    reply->abort();
  });
  timer->start(limits_.timeoutMs);
  // The errors are only kept for the message. They are not ignored, so the handshake still fails.
  connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError>& errors) {
    const auto it = pending_.find(reply);
    if (it != pending_.end()) it->second.sslErrors = errors;
  });
  if (!request.head) {
    // Headers only: the body is never read, and the connection goes with it.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
      const auto it = pending_.find(reply);
      if (it == pending_.end() || it->second.answer) return;
      if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return;
      // The answer is kept now, because the abort that follows leaves the reply with a
      // cancellation error.
      it->second.answer = AnswerOf(reply, it->second);
      // Aborted once the signal has returned: Qt's reply does not take an
      // abort from inside its own header handling.
      QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
  }
  connect(reply, &QNetworkReply::finished, this, [this, reply] { Finished(reply); });
}

LinkAnswer QtLinkChecker::AnswerOf(QNetworkReply* reply, const Pending& pending) const {
  LinkAnswer answer;
  // The order counts: headers that arrived win over a timeout that fires before the queued abort,
  // and a timeout wins over the error its own abort caused.
  if (pending.answer) return *pending.answer;
  if (pending.timedOut) {
    answer.kind = LinkAnswer::Kind::TimedOut;
    return answer;
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Looked at before error(), as Qt reports a 404 as an error too; here it stays a Status of 404.
  if (status.isValid()) {
    answer.kind = LinkAnswer::Kind::Status;
    answer.status = status.toInt();
    answer.detail = ToStd(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    const QByteArray location = reply->rawHeader("Location");
    if (!location.isEmpty())
      answer.location =
          ToStd(reply->url().resolved(QUrl::fromEncoded(location, QUrl::TolerantMode)).toString(QUrl::FullyEncoded));
    return answer;
  }
  answer.detail = ToStd(reply->errorString());
  switch (reply->error()) {
    case QNetworkReply::HostNotFoundError: answer.kind = LinkAnswer::Kind::HostNotFound; break;
    case QNetworkReply::ConnectionRefusedError: answer.kind = LinkAnswer::Kind::Refused; break;
    case QNetworkReply::RemoteHostClosedError: answer.kind = LinkAnswer::Kind::Reset; break;
    case QNetworkReply::TimeoutError: answer.kind = LinkAnswer::Kind::TimedOut; break;
    case QNetworkReply::SslHandshakeFailedError:
      answer.kind = LinkAnswer::Kind::Tls;
      answer.detail = TlsReason(pending.sslErrors, reply->errorString());
      break;
    default:
      answer.kind = pending.sslErrors.isEmpty() ? LinkAnswer::Kind::Failed : LinkAnswer::Kind::Tls;
      if (!pending.sslErrors.isEmpty()) answer.detail = TlsReason(pending.sslErrors, reply->errorString());
      break;
  }
  return answer;
}

void QtLinkChecker::Finished(QNetworkReply* reply) {
  const auto it = pending_.find(reply);
  if (it == pending_.end()) return;
  Pending pending = std::move(it->second);
  pending_.erase(it);
  // The host's place is given back before Pump can send again: a count of 2 falls to 1, and a new
  // request to that host makes it 2, not 3.
  if (--perHost_[pending.host] <= 0) perHost_.erase(pending.host);
  const LinkAnswer answer = AnswerOf(reply, pending);
  reply->disconnect(this);
  reply->deleteLater();
  if (!run_) return;
  run_->Answer(pending.request, answer);
  Pump();
}

}  // namespace linkshelf
