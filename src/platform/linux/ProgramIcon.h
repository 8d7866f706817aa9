#pragma once

#include <string>

#include <QIcon>

namespace linkshelf {

// The program's one icon, resources/icons/linkshelf.svg compiled into the
// program: the windows, the tray and About show it, and the desktop entries
// name the copy installed into the icon theme.
QIcon ProgramIcon();

// The SVG file's bytes, as installed into the icon theme.
std::string ProgramIconSvg();

}  // namespace linkshelf
