#include "platform/linux/DesktopShell.h"

#include <variant>

#include <QDesktopServices>
#include <QRegularExpression>
#include <QString>
#include <QUrl>

namespace linkshelf {

namespace {

// A scheme is two or more characters, so that "C:\..." is no scheme.
const QRegularExpression& SchemePattern() {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  return pattern;
}

// A host name and what may follow it: the start of a web address typed
// without its scheme.
const QRegularExpression& BareHostPattern() {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*\.?(:[0-9]+)?([/?#].*)?$)"));
  return pattern;
}

// The URL the stored address stands for, or why there is none.
std::variant<QUrl, std::string> UrlOf(const std::string& address) {
  const QString text = QString::fromStdString(address);
  const std::string quoted = "\"" + address + "\"";
  if (text.trimmed().isEmpty()) return std::string("There is no address to open.");
  if (text.startsWith('/')) return QUrl::fromLocalFile(text);
  // "example.com:8080/x" reads as a scheme too: a host goes first.
  QString full = text;
  if (BareHostPattern().match(text).hasMatch())
    full = QStringLiteral("http://") + text;
  else if (!SchemePattern().match(text).hasMatch())
    return "Linkshelf cannot open " + quoted +
           ": it is not a web address (such as http://www.example.com/) nor the path of a file.";
  const QUrl url(full, QUrl::TolerantMode);
  if (!url.isValid())
    return "Linkshelf cannot open " + quoted + ": it is not a valid address (" + url.errorString().toStdString() + ").";
  return url;
}

}  // namespace

ActionResult DesktopShell::Open(const std::string& address) {
  auto url = UrlOf(address);
  if (const auto* why = std::get_if<std::string>(&url)) return ActionResult::Fail(*why);
  if (!QDesktopServices::openUrl(std::get<QUrl>(url)))
    return ActionResult::Fail("No program on this desktop could open \"" + address + "\".");
  return ActionResult::Ok();
}

}  // namespace linkshelf
