#pragma once

#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// A small HTTP/1.1 server on a local address for the link check's tests and
// bench: each request goes to a handler that says what to answer, and the
// server keeps count of what it was asked and how many requests it held at
// once. Over TLS when given a certificate.
namespace linkshelf::testing_support {

struct WebRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
};

struct WebAnswer {
  int status = 200;
  std::string reason = "OK";
  std::map<std::string, std::string> headers;
  std::string body;
  int delayMs = 0;
  // Instead of an answer: a connection reset, or nothing ever (a stalled server).
  bool reset = false;
  bool stall = false;
  // The headers and this much of the body, then nothing more.
  std::optional<std::size_t> stallBodyAfter;
};

class LocalWebServer {
 public:
  using Handler = std::function<WebAnswer(const WebRequest&)>;

  explicit LocalWebServer(Handler handler, QHostAddress address = QHostAddress::LocalHost,
                          std::optional<QSslConfiguration> tls = std::nullopt)
      : handler_(std::move(handler)) {
    if (tls) {
      auto server = std::make_unique<QSslServer>();
      server->setSslConfiguration(*tls);
      // A handshake the client refuses is its business, not the server's.
      server_ = std::move(server);
    } else {
      server_ = std::make_unique<QTcpServer>();
    }
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] { Accept(); });
    listening_ = server_->listen(address, 0);
  }

  bool Listening() const { return listening_; }
  quint16 Port() const { return server_->serverPort(); }
  QString Host() const { return server_->serverAddress().toString(); }
  std::string Url(const std::string& path, const char* scheme = "http") const {
    return std::string(scheme) + "://" + Host().toStdString() + ":" + std::to_string(Port()) + path;
  }

  int requests = 0;
  int heads = 0;
  int gets = 0;
  int peakOpen = 0;  // requests received and not yet answered, at most
  int open = 0;

 private:
  void Accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        Serve(socket, *buffer);
      });
    }
  }

  void Serve(QTcpSocket* socket, QByteArray& buffer) {
    for (;;) {
      const qsizetype end = buffer.indexOf("\r\n\r\n");
      if (end < 0) return;
      const QByteArray head = buffer.left(end);
      buffer.remove(0, end + 4);
      WebRequest request;
      const QList<QByteArray> lines = head.split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.method = first.value(0).toStdString();
      request.path = first.value(1).toStdString();
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
          request.headers[lines[i].left(colon).trimmed().toLower().toStdString()] =
              lines[i].mid(colon + 1).trimmed().toStdString();
      }
      ++requests;
      if (request.method == "HEAD") ++heads;
      if (request.method == "GET") ++gets;
      ++open;
      peakOpen = std::max(peakOpen, open);
      WebAnswer answer = handler_(request);
      if (answer.stall) return;
      QPointer<QTcpSocket> guard(socket);
      auto send = [this, guard, answer, head = request.method == "HEAD"] {
        --open;
        if (!guard) return;
        if (answer.reset) {
          // SO_LINGER of zero: close sends RST instead of FIN.
          const linger hard{1, 0};
          ::setsockopt(static_cast<int>(guard->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
          guard->abort();
          return;
        }
        std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + answer.reason + "\r\n";
        for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
        const std::size_t length = answer.stallBodyAfter ? answer.body.size() + 1000000 : answer.body.size();
        out += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
        if (!head) out += answer.stallBodyAfter ? answer.body.substr(0, *answer.stallBodyAfter) : answer.body;
        guard->write(out.data(), static_cast<qint64>(out.size()));
      };
      if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, socket, send);
      else
        send();
    }
  }

  Handler handler_;
  std::unique_ptr<QTcpServer> server_;
  bool listening_ = false;
};

}  // namespace linkshelf::testing_support
