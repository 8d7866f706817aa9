#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exchange/DroppedLinks.h"
#include "forms/FormControls.h"
#include "forms/dialogs/frmAddBookmark.h"
#include "forms/dialogs/frmChngDirectory.h"
#include "forms/main/BookmarkClipboard.h"
#include "forms/main/CategoryBrowser.h"
#include "forms/main/DetailsPanel.h"
#include "forms/main/FeatureHost.h"
#include "forms/main/MenuTable.h"
#include "ports/DesktopShortcuts.h"
#include "ports/Ports.h"
#include "store/DataFile.h"
#include "store/Registry.h"

// The main window's model: it owns the running program's state (category
// column, details panel, hidden clipboard label, menus) and the start-up
// sequence. It handles the events of its own controls and its own
// right-click menus; every other command is a feature's, which binds it
// through the FeatureHost this implements (forms/main/FeatureHost.h).
namespace linkshelf {

// One of the window's drawn lines.
struct FormLine {
  std::string name;
  int x1, y1, x2, y2;  // twips
};

class frmMain final : public MainWindowLink, public FeatureHost {
 public:
  explicit frmMain(ProgramPorts ports);

  std::string Caption = "Linkshelf";
  // Client area and the outer size that Form_Resize keeps.
  Twips client{0, 0, 7140, 4815};
  static constexpr int kOuterWidth = 7260;
  static constexpr int kOuterHeight = 5505;
  bool Visible = true;
  bool KeyPreview = false;
  bool Active = false;        // the window system's active window is this one
  bool unloaded = false;      // Form_Unload ran: the program ends
  std::string ActiveControl;  // name of the control with the focus

  Registry registry;
  DataFile dataFile;
  DetailsPanel details;
  CategoryBrowser browser;
  Control lblBookmarkHead, lblBookmarkClipBoard;
  std::vector<FormLine> lines;
  MenuTable menus;

  std::unique_ptr<frmAddBookmark> addBookmark;  // loaded when first shown or touched

  // args: the command-line arguments after the program name.
  void Form_Load(const std::vector<std::string>& args);
  // The size the window must be given, or nullopt to leave it (minimised, or already right).
  std::optional<std::pair<int, int>> Form_Resize(bool minimized, int outerWidth, int outerHeight) const;
  void Form_Unload();

  // The focus moved to the named control (empty: to no control of this
  // window). Runs the lost-focus handler of the control that had it and the
  // got-focus handler of the new one.
  void FocusChanged(const std::string& control);

  void Cat_Click(int n);
  void bookmark_Click(int k);
  void btnGo_Click();
  void VScroll1_Change(int value);
  void mnuAddBookmark_Click();
  void mnuDeleteBookmark_Click();
  void mnuDeleteCategory_Click();
  void mnuFileExit_Click();

  // A menu command or label click while a box holds unsaved typing writes it
  // first, so nothing typed is lost and no key mixes two bookmarks.
  void CommitPendingEdit() override;
  // Right-click menus and the bookmark clipboard. A mouse-down handler that
  // wants a popup menu names it in popupRequest; the view pops it up at the
  // mouse and clears it. Only the right button (2) does anything here.
  static constexpr int kRightButton = 2;
  void bookmark_MouseDown(int k, int button);
  void Cat_MouseDown(int n, int button);
  void mnuBookmarksCut_Click();
  void mnuBookmarksCopy_Click();
  void mnuBookmarksClear_Click();
  void mnuCategoriesPaste_Click();
  // Web links dropped on category button n go into its category; whatever
  // else the drop held is told, each item named, and not added.
  void Cat_OLEDragDrop(int n, const DroppedItems& drop);
  std::string popupRequest;
  BookmarkClipboard clipboard{lblBookmarkClipBoard};

  // Rows dragged. Onto category button n: the bookmark moves there (with
  // `copy`, Ctrl held, it is copied), as Cut (or Copy) and Paste would leave
  // the file, in one write; onto its own category nothing happens. Between
  // the rows of its category: it is put before row `before`, or after the
  // last row in use when `before` is past it.
  void bookmark_DragDrop(int k, int n, bool copy);
  // Whether row k may be dropped on button n: another category's.
  bool RowDropsOn(int k, int n) const;
  void bookmark_DropBetween(int k, int before);
  // What a drag of row k carries out of the program; none for a free row or
  // a bookmark no longer in the file.
  std::optional<Record> RowBookmark(int k);

  MenuItem* FindMenu(const std::string& name) override { return menus.Find(name); }

  // MainWindowLink and FeatureHost
  void ResetCategories() override;
  std::optional<std::string> ChosenCategory() const override;
  bool BindMenu(const std::string& item, std::function<void()> command) override;
  const ProgramPorts& Ports() const override { return ports_; }
  Registry& Settings() override { return registry; }
  DataFile& File() override { return dataFile; }
  Record ShownBookmark() const override;
  frmAddBookmark& AddBookmarkForm() override;
  const std::string& WindowCaption() const override { return Caption; }
  void SetWindowCaption(std::string caption) override { Caption = std::move(caption); }
  void ResetCategoriesFrom(std::string_view text) override;
  CategoryBrowser& Column() override { return browser; }
  void ResetCategoriesShowing(std::string_view text, const ColumnState& state) override;
  std::optional<std::string> FocusedCategory() const override;
  // A control the model gives the focus to (a moved category's button); the
  // view moves the focus there and clears it.
  std::string focusRequest;
  void ShowFileAfresh(std::optional<std::string_view> text) override;
  void OnFileChanged(std::function<void()> observer) override;

 private:
  void AfterEdit(EditOutcome outcome);
  // FocusChanged within an event already under way.
  void MoveFocus(const std::string& control);
  // A detail box that has the focus stashes what it shows, to tell an edit from it.
  void BoxGotFocus(const std::string& box);
  void NotifyFileChanged() const;
  ProgramPorts ports_;
  std::vector<std::function<void()>> fileObservers_;
  // The category of the button last clicked, for the Add dialog's preset.
  std::string clickedCategory_;
  // The category of the button last right-clicked: a paste goes there, and
  // nowhere else, whichever control has the focus.
  std::string pasteTarget_;
};

}  // namespace linkshelf
