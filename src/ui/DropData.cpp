/*
 * Reads the three link formats out of a drag's MIME data and passes their raw bytes to ParseDrop;
 * a format the drag lacks comes through as empty bytes.
 */
#include "ui/DropData.h"

#include <QByteArray>

namespace linkshelf {

namespace {
// Copies nothing, so the array must outlive the view; DroppedItemsOf holds its arrays in locals
// until ParseDrop returns.
std::string_view View(const QByteArray& bytes) { return {bytes.constData(), static_cast<std::size_t>(bytes.size())}; }
}  // namespace

DroppedItems DroppedItemsOf(const QMimeData& mime) {
  const QByteArray uriList = mime.data(QStringLiteral("text/uri-list"));
  const QByteArray mozUrl = mime.data(QStringLiteral("text/x-moz-url"));
  const QByteArray netscapeUrl = mime.data(QStringLiteral("_NETSCAPE_URL"));
  return ParseDrop(View(uriList), View(mozUrl), View(netscapeUrl));
}

bool CarriesDroppedItems(const QMimeData& mime) {
  return mime.hasFormat(QStringLiteral("text/uri-list")) || mime.hasFormat(QStringLiteral("text/x-moz-url")) ||
         mime.hasFormat(QStringLiteral("_NETSCAPE_URL"));
}

}  // namespace linkshelf
