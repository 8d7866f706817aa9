#pragma once

#include <QMimeData>

#include "exchange/DroppedLinks.h"

namespace linkshelf {

// What a drag carries, from the raw bytes of its "text/uri-list",
// "text/x-moz-url" and "_NETSCAPE_URL" formats.
DroppedItems DroppedItemsOf(const QMimeData& mime);

// True when the drag carries anything DroppedItemsOf can read.
bool CarriesDroppedItems(const QMimeData& mime);

}  // namespace linkshelf
