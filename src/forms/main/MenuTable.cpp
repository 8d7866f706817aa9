/*
 * Builds the main window's menus as a tree of items and finds, binds and runs them by name.
 * MainMenus lays out the tree with its commands unbound, Bind later gives an item its command and
 * enables it, and Run calls it. Bind and Run both go through Find, so the names in the layout are
 * the keys the rest of the program depends on.
 */
#include "forms/main/MenuTable.h"

#include <utility>

namespace linkshelf {

namespace {

// Unbound, so disabled until a command is bound.
MenuItem Item(std::string name, std::string caption, std::string shortcut = {}) {
  MenuItem m;
  m.name = std::move(name);
  m.caption = std::move(caption);
  m.shortcut = std::move(shortcut);
  m.enabled = false;
  return m;
}

MenuItem Separator() { return MenuItem{}; }

// A menu only holds items, so unlike Item it is not disabled for want of a command.
MenuItem Menu(std::string name, std::string caption, std::vector<MenuItem> items, bool visible = true) {
  MenuItem m;
  m.name = std::move(name);
  m.caption = std::move(caption);
  m.items = std::move(items);
  m.visible = visible;
  return m;
}

template <class Items>
auto* FindIn(Items& items, const std::string& name) {
  // Has the same pointer type as the other returns, const or not, which the deduced return type
  // requires; a bare nullptr would not compile. The operand of decltype is not evaluated, so an
  // empty list is fine.
  decltype(&items.front()) none = nullptr;
  for (auto& item : items) {
    if (item.name == name) return &item;
    // Depth first: a submenu's items are searched before the next sibling, and the first match
    // wins.
    if (auto* found = FindIn(item.items, name)) return found;
  }
  return none;
}

}  // namespace

MenuTable MenuTable::MainMenus() {
  MenuTable table;
  auto& bar = table.bar;
  // Renaming an item here without its Bind call makes Bind return false and leaves the item
  // disabled.
  bar.push_back(
      Menu("mnuFile", "&File",
           {Item("mnuFileNew", "&New", "Ctrl+N"), Item("mnuFileOpen", "&Open", "Ctrl+O"), Separator(),
            Menu("mnuImport", "Import",
                 {Item("mnuImpNetBook", "Netscape Bookmarks"), Item("mnuImpIEFav", "Internet Explorer Favorites"),
                  Item("mnuImpBrowser", "From an Installed Browser..."), Item("mnuImpXbel", "XBEL Bookmarks...")}),
            Menu("mnuExport", "Export",
                 {Item("mnuNetBookmark", "Netscape Bookmarks"), Item("mnuIEFav", "Internet Explorer Favorites"),
                  Item("mnuXbel", "XBEL Bookmarks...")}),
            Separator(), Item("mnuFileMerge", "Merge"), Item("mnuFileFind", "Find"), Separator(),
            Item("mnuFilePageSetup", "Page Set&up..."), Item("mnuFilePrint", "&Print...", "Ctrl+P"), Separator(),
            Item("mnuFileExit", "E&xit")}));
  bar.push_back(Menu(
      "mnuOptions", "&Options",
      {Item("mnuOptionsUndo", "&Undo", "Ctrl+Z"), Item("mnuOptionsRedo", "&Redo", "Ctrl+Shift+Z; Ctrl+Y"), Separator(),
       Item("mnuAddBookmark", "Add Bookmark", "Ctrl+B"), Item("mnuDeleteBookmark", "Delete Bookmark", "Del"),
       Item("mnuDeleteCategory", "Delete Category", "Shift+Del"), Separator(), Item("mnuSortCategory", "Sort Category"),
       Item("mnuSortCategories", "Sort Categories"), Item("mnuMoveUp", "Move Up", "Alt+Up"),
       Item("mnuMoveDown", "Move Down", "Alt+Down"), Separator(), Item("mnuSetQuickLink", "Set as QuickLink", "Ctrl+L"),
       Separator(), Item("mnuFindDuplicates", "Find &Duplicates..."), Item("mnuOptionsCheckLinks", "Check &Links..."),
       Separator(), Item("mnuOptionsPreferences", "&Preferences")}));
  bar.push_back(Menu("mnuHelp", "&Help",
                     {Item("mnuHelpContents", "&Contents"), Item("mnuHelpSearch", "&Search For Help On..."),
                      Item("mnuHelpAbout", "&About Linkshelf...")}));

  // frmMain requests these two by name in popupRequest after a right click on a bookmark row or a
  // category button.
  bar.push_back(Menu(
      "mnuBookmarks", "Bookmarks",
      {Item("mnuBookmarksCut", "Cut"), Item("mnuBookmarksCopy", "Copy"), Item("mnuBookmarksClear", "Clear")}, false));
  bar.push_back(Menu("mnuCategories", "Categories", {Item("mnuCategoriesPaste", "Paste")}, false));
  return table;
}

// The pointer leads into the table's vectors, so adding or removing items can invalidate it.
MenuItem* MenuTable::Find(const std::string& name) { return FindIn(bar, name); }

const MenuItem* MenuTable::Find(const std::string& name) const { return FindIn(bar, name); }

bool MenuTable::Bind(const std::string& name, std::function<void()> command) {
  MenuItem* item = Find(name);
  if (!item) return false;
  item->command = std::move(command);
  // Tests the stored function, since command has been moved from. Binding an empty function
  // therefore disables the item again.
  item->enabled = static_cast<bool>(item->command);
  return true;
}

bool MenuTable::Run(const std::string& name) const {
  const MenuItem* item = Find(name);
  // An item can be disabled and still have a command, as Undo is when there is no step to take
  // back.
  if (!item || !item->enabled || !item->command) return false;
  item->command();
  return true;
}

}  // namespace linkshelf
