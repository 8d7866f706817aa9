#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>

#include <memory>
#include <optional>
#include <unordered_map>

#include "exchange/LinkCheck.h"
#include "ports/LinkChecker.h"

// The LinkChecker over Qt Network: HTTP/1.1 and HTTP/2, the system's TLS
// and certificates, the desktop's proxy settings. The course of each check
// is LinkCheckRun's; this only sends its requests and reads what comes back.
namespace linkshelf {

inline constexpr const char* kLinkCheckUserAgent = "Linkshelf/1.0 (link check)";

class QtLinkChecker final : public QObject, public LinkChecker {
 public:
  explicit QtLinkChecker(LinkCheckLimits limits = {});
  ~QtLinkChecker() override;

  void Start(std::vector<std::string> addresses, Report report, std::function<void()> finished) override;
  void Cancel() override;
  bool Running() const override { return run_.has_value(); }

  // The most requests that were out at once in the last run, in all and to
  // one host (the bench and the tests hold the limits to it).
  int PeakTotal() const { return peakTotal_; }
  int PeakPerHost() const { return peakPerHost_; }

 private:
  struct Pending {
    LinkRequest request;
    std::string host;
    bool timedOut = false;
    std::optional<LinkAnswer> answer;  // set once the headers of a GET are in
    QList<QSslError> sslErrors;
  };
  void Pump();
  void Send(LinkRequest request);
  void Finished(QNetworkReply* reply);
  LinkAnswer AnswerOf(QNetworkReply* reply, const Pending& pending) const;
  // Hands the settled outcomes over; false when a report cancelled the run.
  bool Deliver();

  LinkCheckLimits limits_;
  std::unique_ptr<QNetworkAccessManager> manager_;  // one per run: its cookies last as long
  std::optional<LinkCheckRun> run_;
  std::unordered_map<QNetworkReply*, Pending> pending_;
  std::unordered_map<std::string, int> perHost_;
  Report report_;
  std::function<void()> finished_;
  unsigned generation_ = 0;
  int peakTotal_ = 0;
  int peakPerHost_ = 0;
};

}  // namespace linkshelf
