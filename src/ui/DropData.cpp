#include "ui/DropData.h"

#include <QByteArray>

namespace linkshelf {

namespace {
std::string_view View(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}
}  // namespace

DroppedItems DroppedItemsOf(const QMimeData& mime) {
  const QByteArray uriList = mime.data(QStringLiteral("text/uri-list"));
  const QByteArray mozUrl = mime.data(QStringLiteral("text/x-moz-url"));
  return ParseDrop(View(uriList), View(mozUrl));
}

bool CarriesDroppedItems(const QMimeData& mime) {
  return mime.hasFormat(QStringLiteral("text/uri-list")) || mime.hasFormat(QStringLiteral("text/x-moz-url"));
}

}  // namespace linkshelf
