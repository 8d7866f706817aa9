#pragma once

// Services the operating system provides, one header per port. The core
// includes only these; src/platform/linux holds the real implementations and
// tests/fakes the in-memory ones.
#include "ports/Clock.h"
#include "ports/Dialogs.h"
#include "ports/FormHost.h"
#include "ports/LinkChecker.h"
#include "ports/Progress.h"
#include "ports/SettingsBackend.h"
#include "ports/Shell.h"
#include "ports/Tray.h"
#include "ports/Volumes.h"
