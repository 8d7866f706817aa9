#include "platform/linux/LocalRunningCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QLocalSocket>
#include <QtEndian>

#include <cstdio>
#include <optional>
#include <utility>

namespace linkshelf {

namespace {

constexpr int kConnectMs = 1000;
// How long a held lock is waited for between attempts to reach its owner.
constexpr int kLockWaitMs = 500;
constexpr int kWriteMs = 3000;
// Tries to reach a copy whose lock is held: it may be between taking the
// lock and listening.
constexpr int kAttempts = 3;
// Far beyond any command line; a peer claiming more is not a later start.
constexpr quint32 kMaxMessage = 1u << 20;

QString Sanitized(const QString& text) {
  QString out;
  for (const QChar c : text) out += (c.isLetterOrNumber() && c.unicode() < 128) || c == '.' || c == '-' ? c : '_';
  return out;
}

}  // namespace

QByteArray EncodeHandedStart(const HandedStart& start) {
  QByteArray body;
  QDataStream out(&body, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  QList<QByteArray> args;
  for (const std::string& arg : start.args) args.append(QByteArray::fromStdString(arg));
  out << QByteArray::fromStdString(start.workingDirectory) << args;
  QByteArray message(4, '\0');
  qToBigEndian(static_cast<quint32>(body.size()), message.data());
  return message + body;
}

std::optional<HandedStart> DecodeHandedStart(QByteArray& buffer, bool& broken) {
  broken = false;
  if (buffer.size() < 4) return std::nullopt;
  const quint32 length = qFromBigEndian<quint32>(buffer.constData());
  if (length > kMaxMessage) {
    broken = true;
    return std::nullopt;
  }
  if (static_cast<quint32>(buffer.size()) - 4 < length) return std::nullopt;
  const QByteArray body = buffer.mid(4, static_cast<qsizetype>(length));
  buffer.remove(0, 4 + static_cast<qsizetype>(length));
  QDataStream in(body);
  in.setVersion(QDataStream::Qt_6_0);
  QByteArray folder;
  QList<QByteArray> args;
  in >> folder >> args;
  if (in.status() != QDataStream::Ok || !in.atEnd()) {
    broken = true;
    return std::nullopt;
  }
  HandedStart start;
  start.workingDirectory = folder.toStdString();
  for (const QByteArray& arg : args) start.args.push_back(arg.toStdString());
  return start;
}

LocalRunningCopy::LocalRunningCopy(QString folder, QString name) {
  if (folder.isEmpty()) return;
  socketPath_ = QDir(folder).filePath(name);
  lock_ = std::make_unique<QLockFile>(QDir(folder).filePath(name + ".lock"));
  // Only a dead owner makes a lock stale, never its age: a copy may run for
  // weeks.
  lock_->setStaleLockTime(0);
}

LocalRunningCopy::~LocalRunningCopy() {
  if (server_) server_->close();
}

QString LocalRunningCopy::SessionName() {
  QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (display.isEmpty()) display = qEnvironmentVariable("DISPLAY");
  if (display.isEmpty()) display = "none";
  return "linkshelf-" + QString::number(::getuid()) + "-" + Sanitized(display);
}

namespace {

// Without a runtime folder the socket goes into a folder of the user's own
// in the shared temporary folder: made private, and taken only when it is
// a real folder of this user that nobody else may enter, since whoever can
// put a socket in its place would be sent the arguments.
QString PrivateTemporaryFolder() {
  const QByteArray folder = QFile::encodeName(QDir::tempPath() + "/linkshelf-" + QString::number(::getuid()));
  ::mkdir(folder.constData(), 0700);
  struct stat st {};
  if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 0077) != 0)
    return {};
  return QFile::decodeName(folder);
}

}  // namespace

LocalRunningCopy LocalRunningCopy::ForThisSession() {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty() || !QDir(folder).exists()) folder = PrivateTemporaryFolder();
  return LocalRunningCopy(folder, SessionName());
}

StartRole LocalRunningCopy::Claim(const HandedStart& start) {
  if (!lock_) {
    std::fprintf(stderr, "Linkshelf: no private folder for the running copy's socket; this copy runs on its own.\n");
    return StartRole::Unshared;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A lock left by a killed copy names a process that is gone: tryLock
    // takes it for stale and removes it. The owner may also be just ending,
    // or just starting and not listening yet: the lock is waited for a
    // little between attempts to reach it.
    if (lock_->tryLock(attempt == 0 ? 0 : kLockWaitMs)) return Serve() ? StartRole::First : StartRole::Unshared;
    if (Send(start)) return StartRole::HandedOver;
  }
  std::fprintf(stderr, "Linkshelf: another copy holds %s but does not answer; this one runs on its own.\n",
               qPrintable(lock_->fileName()));
  return StartRole::Unshared;
}

bool LocalRunningCopy::Serve() {
  // The socket of a copy that was killed is still there and would make
  // listen fail; the lock says nobody serves on it.
  QLocalServer::removeServer(socketPath_);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { Accept(); });
  if (server_->listen(socketPath_)) return true;
  std::fprintf(stderr, "Linkshelf: cannot listen on %s: %s; later starts will open copies of their own.\n",
               qPrintable(socketPath_), qPrintable(server_->errorString()));
  server_.reset();
  return false;
}

bool LocalRunningCopy::Send(const HandedStart& start) const {
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(kConnectMs)) return false;
  socket.write(EncodeHandedStart(start));
  // What is written before the close reaches the server even when it reads
  // only after this start has ended.
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(kWriteMs)) return false;
  socket.disconnectFromServer();
  return true;
}

void LocalRunningCopy::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    auto buffer = std::make_shared<QByteArray>();
    const auto read = [this, socket, buffer] {
      if (socket->isOpen()) buffer->append(socket->readAll());
      bool broken = false;
      while (auto start = DecodeHandedStart(*buffer, broken)) Deliver(std::move(*start));
      if (broken) socket->abort();
    };
    QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, read] {
      read();
      socket->deleteLater();
    });
    read();  // what arrived before the connections were made
  }
}

void LocalRunningCopy::Deliver(HandedStart start) {
  if (receiver_) {
    receiver_(start);
  } else {
    waiting_.push_back(std::move(start));
  }
}

void LocalRunningCopy::Receive(std::function<void(const HandedStart&)> receiver) {
  receiver_ = std::move(receiver);
  while (receiver_ && !waiting_.empty()) {
    HandedStart start = std::move(waiting_.front());
    waiting_.pop_front();
    receiver_(start);
  }
}

}  // namespace linkshelf
