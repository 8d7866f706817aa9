#include "platform/linux/ProgramIcon.h"

#include <QFile>

// Resources in a static library are registered only when asked for.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace linkshelf {

namespace {

constexpr const char* kIconResource = ":/icons/linkshelf.svg";

void EnsureResources() {
  static const bool done = (InitIconResources(), true);
  (void)done;
}

}  // namespace

QIcon ProgramIcon() {
  EnsureResources();
  return QIcon(kIconResource);
}

std::string ProgramIconSvg() {
  EnsureResources();
  QFile file(kIconResource);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace linkshelf
