#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLockFile>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

#include "ports/RunningCopy.h"

// The RunningCopy port over a QLocalServer (a Unix socket) in the user's
// runtime folder, named for the user and the display, with a QLockFile
// beside it. The lock decides who serves: the first start takes it and
// listens; a later start finds it held, connects and sends its arguments as
// one length-prefixed message. A copy that was killed leaves its lock and
// its socket behind: Qt takes a lock whose owner is dead for stale and
// removes it, and the new owner removes the old socket before it listens, so
// neither blocks a start.
namespace linkshelf {

class LocalRunningCopy final : public RunningCopy {
 public:
  // `folder`: where the socket and the lock go (empty: there is no safe
  // place, and every start runs on its own); `name`: the socket's name.
  LocalRunningCopy(QString folder, QString name);
  ~LocalRunningCopy() override;

  // $XDG_RUNTIME_DIR (else a private "linkshelf-<uid>" folder in the
  // temporary folder) and
  // "linkshelf-<uid>-<display>", the display's name with every character
  // but letters, digits, "." and "-" as "_".
  static LocalRunningCopy ForThisSession();
  static QString SessionName();

  StartRole Claim(const HandedStart& start) override;
  void Receive(std::function<void(const HandedStart&)> receiver) override;

  QString SocketPath() const { return socketPath_; }

  LocalRunningCopy(LocalRunningCopy&&) = default;

 private:
  bool Serve();
  bool Send(const HandedStart& start) const;
  void Accept();
  void Deliver(HandedStart start);

  QString socketPath_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void(const HandedStart&)> receiver_;
  std::deque<HandedStart> waiting_;
};

// The message a later start sends: a 32-bit big-endian length, then the
// working directory and the arguments (QDataStream, byte arrays). Exposed
// for the tests of the reader.
QByteArray EncodeHandedStart(const HandedStart& start);
// Takes one whole message off the front of `buffer`: nullopt while it is
// incomplete; `broken` is set for a message no start would send.
std::optional<HandedStart> DecodeHandedStart(QByteArray& buffer, bool& broken);

}  // namespace linkshelf
