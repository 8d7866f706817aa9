#pragma once

#include "fakes/FakeDesktopShortcuts.h"
#include "fakes/FakePorts.h"
#include "forms/main/frmMain.h"

// Every port the main window's model takes, faked, for a test that builds
// the model over them (`frmMain main{Ports()};` in a class deriving from this).
namespace linkshelf::fakes {

struct FakeProgramPorts {
  MemorySettings settings;
  RecordingDialogs dialogs;
  FixedClock clock;
  RecordingShell shell;
  FakeTray tray;
  FakeDesktopShortcuts shortcuts;
  FakeVolumes volumes;
  ScriptedHost host;

  ProgramPorts Ports() { return {settings, dialogs, clock, shell, tray, shortcuts, volumes, host}; }
};

}  // namespace linkshelf::fakes
