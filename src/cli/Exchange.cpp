/*
 * Runs one import or export on the window's model. The session builds the ports and the model,
 * checks that the data file is chosen and readable, then picks the format from the path: a folder
 * of shortcuts, XBEL, or Netscape bookmarks for anything else. Errors told through the dialogs
 * decide the exit status.
 */
#include "cli/Exchange.h"

#include <filesystem>

#include "cli/CommandPorts.h"
#include "cli/ShortcutFolders.h"
#include "forms/main/FileCommands.h"
#include "forms/main/frmMain.h"
#include "platform/linux/LinuxVolumes.h"

namespace linkshelf::cli {

namespace {

// The window's model over the command line's ports, with no window shown.
class ExchangeSession {
 public:
  ExchangeSession(const Request& request, std::ostream& out, std::ostream& err)
      : err_(err), ports_(request.file, out, err) {}

  int Run(const Request& request) {
    // This check comes first because ReportUnreadable may dereference the path.
    if (ReportNoFileChosen(main_.File(), err_)) return 1;
    if (ReportUnreadable(main_.File(), main_.File().Read(), err_)) return 1;
    return request.command == "import" ? Import(request.operands[0]) : Export(request.operands[0]);
  }

 private:
  int Import(const std::string& path) {
    FileCommands commands(main_, progress_);
    // Tested before the extension, so an existing folder named links.xbel is still read as a
    // folder.
    if (std::filesystem::is_directory(path)) {
      ImportShortcutFolder(main_.File(), ports_.dialogs, path, ports_.clock.ShortDate());
      return ports_.dialogs.ToldError() ? 1 : 0;
    }
    if (Extension(path) == ".xbel") {
      commands.ImportXbel(path);
    } else {
      commands.ImportNetscapeBookmark(path);
    }
    // Only a critical message gives 1; a warning alone still ends with 0.
    return ports_.dialogs.ToldError() ? 1 : 0;
  }

  int Export(const std::string& path) {
    FileCommands commands(main_, progress_);
    if (IsFolderName(path)) {
      ExportShortcutFolder(main_.File(), ports_.dialogs, path);
    } else if (Extension(path) == ".xbel") {
      commands.ExportXbel(path);
    } else {
      commands.ExportNetscapeBookmarks(path);
    }
    return ports_.dialogs.ToldError() ? 1 : 0;
  }

  std::ostream& err_;
  CommandPorts ports_;
  NoTray tray_;
  NoShortcuts shortcuts_;
  LinuxVolumes volumes_;
  NoForms forms_;
  NoProgress progress_;
  // Declared last, as its initializer uses members above it, and members are built in declaration
  // order.
  frmMain main_{
      ProgramPorts{ports_.Settings(), ports_.dialogs, ports_.clock, ports_.shell, tray_, shortcuts_, volumes_, forms_}};
};

}  // namespace

int RunExchange(const Request& request, std::ostream& out, std::ostream& err) {
  ExchangeSession session(request, out, err);
  const int status = session.Run(request);
  out.flush();
  return status;
}

}  // namespace linkshelf::cli
