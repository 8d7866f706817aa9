#include "platform/linux/DesktopShell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace linkshelf {

void DesktopShell::Open(const std::string& address) {
  // "www.example.com" becomes http://www.example.com and "/home/me" a file
  // URL, as typed addresses are meant.
  const QUrl url = QUrl::fromUserInput(QString::fromStdString(address));
  if (url.isValid()) QDesktopServices::openUrl(url);
}

}  // namespace linkshelf
