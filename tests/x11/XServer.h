#pragma once

#include <string>

// The X server the tests in this folder run against: a private Xvfb with
// trayer as its notification area, started by the test program's main.
namespace linkshelf::x11test {

// ":N", the display the test program started.
const std::string& DisplayName();

}  // namespace linkshelf::x11test
