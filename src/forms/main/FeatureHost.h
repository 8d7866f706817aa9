#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "forms/FormControls.h"
#include "forms/dialogs/frmAddBookmark.h"
#include "forms/main/CategoryBrowser.h"
#include "ports/DesktopShortcuts.h"
#include "ports/Ports.h"
#include "store/DataFile.h"
#include "store/Record.h"
#include "store/Registry.h"

// The main window as its features see it. A feature (the File commands,
// Find and Print, the Favorites window, QuickLink, Preferences, Help, the
// tray's capture) is a class built over a FeatureHost and the ports of its
// own; its constructor binds its commands to the menu items it serves, and
// it lives as long as the window. Nothing here lets a feature reach the
// window's own controls, so a feature can be built over a fake host.
namespace linkshelf {

// The ports the running program uses, handed to the main window model.
struct ProgramPorts {
  SettingsBackend& settings;
  Dialogs& dialogs;
  Clock& clock;
  Shell& shell;
  Tray& tray;
  DesktopShortcuts& shortcuts;
  Volumes& volumes;
  FormHost& host;
};

class FeatureHost {
 public:
  virtual ~FeatureHost() = default;

  // Puts the command on the named item of the main window's menus and
  // enables it; false when there is no such item.
  virtual bool BindMenu(const std::string& item, std::function<void()> command) = 0;
  // The named item, for a feature whose item's caption or state follows
  // its own ("Undo Delete 'Lexa Search'"); nullptr when there is none.
  virtual MenuItem* FindMenu(const std::string& item) = 0;

  virtual const ProgramPorts& Ports() const = 0;
  virtual Registry& Settings() = 0;
  virtual DataFile& File() = 0;

  // A command that reads the data file calls this first: typing not yet
  // written in one of the window's boxes is written, so nothing is lost.
  virtual void CommitPendingEdit() = 0;
  // The bookmark the details panel shows, as the boxes hold it; an empty
  // category when none is shown (a record's name may be empty).
  virtual Record ShownBookmark() const = 0;
  // The Add Bookmark dialog's model, one for the window and the tray.
  virtual frmAddBookmark& AddBookmarkForm() = 0;

  virtual const std::string& WindowCaption() const = 0;
  virtual void SetWindowCaption(std::string caption) = 0;

  // After the data file changed, or another file came into use: the column
  // is built afresh, and every observer of the file is told. `text` is the
  // file's new content when the caller has it at hand (it saves reading a
  // large file back).
  virtual void ResetCategories() = 0;
  virtual void ResetCategoriesFrom(std::string_view text) = 0;
  // The category column itself, for a dialog that rebuilds it as it works
  // (the Favorites import window). Its rebuilds tell no observer.
  virtual CategoryBrowser& Column() = 0;
  // After the file changed in a way the window did not make itself (an
  // undo, another program): the column is built afresh from the file as it
  // is, the category that was open opens again and the bookmark shown is
  // shown again, where they still exist; every observer is told. `text`
  // is the file's content when the caller has just read it.
  virtual void ShowFileAfresh(std::optional<std::string_view> text) = 0;

  // What the column shows again after a change that only put things in
  // another order: a category open, one of its bookmarks selected, a
  // category button with the focus (each by name; empty for none).
  struct ColumnState {
    std::string open;
    std::string selected;
    std::string focused;
  };
  // ResetCategoriesFrom, then the column shown so, as far as the column
  // holds the names in its slots; the open list scrolled down to the
  // selected bookmark when it stands below the rows.
  virtual void ResetCategoriesShowing(std::string_view text, const ColumnState& state) = 0;
  // The category of the button that has the focus, if a button has it.
  virtual std::optional<std::string> FocusedCategory() const = 0;

  // Called, in the order added, each time the program has changed the data
  // file in use or switched to another one.
  virtual void OnFileChanged(std::function<void()> observer) = 0;
};

}  // namespace linkshelf
