#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/Find.h"
#include "forms/FormControls.h"
#include "ports/FormHost.h"
#include "ports/Ports.h"
#include "store/DataFile.h"
#include "store/Registry.h"

// The "Find Bookmark" window, shown without blocking the main window: a
// search text, the "Search" button and a four-column list of the bookmarks
// found and the web searches for the same text. Nothing is written; every
// search reads the data file and the engine switches afresh.
namespace linkshelf {

class frmFindBookmark final : public FormModel {
 public:
  std::string_view FormName() const override { return "frmFindBookmark"; }

  // `file`: the main window's data file, which is searched.
  frmFindBookmark(Registry& registry, const DataFile& file, Dialogs& dialogs, Shell& shell);

  struct Column {
    std::string caption;
    int width = 0;  // twips
  };

  std::string Caption = "Find Bookmark";
  static constexpr int kDesignWidth = 4680;
  static constexpr int kDesignHeight = 3195;
  Twips size{0, 0, kDesignWidth, kDesignHeight};  // the client area, at design size until resized
  Control txtSrchString, cmdSearch, lstBookmarks;
  std::array<Column, 4> columns;
  std::vector<FindEntry> entries;  // lstBookmarks' entries, in the order they were added
  // Counts the refills of the list, so that a view knows when to show it anew.
  std::size_t listVersion = 0;

  // The window comes at the size it had when it was last closed.
  void Form_Load();
  void cmdSearch_Click();

  // Find as you type. The view tells the model of each change of the text,
  // and after a pause in the typing (kTypingPauseMs) starts the search the
  // model gives it (TypedSearchJob) on a thread of its own, which reads the
  // file and searches without touching the form; the result comes back on
  // the window's thread to TypedSearchDone. A result for a text since
  // changed, or overtaken by a search on Enter, is dropped.
  static constexpr int kTypingPauseMs = 250;
  struct TypedSearch {
    std::size_t generation = 0;
    std::string text;
    std::optional<std::filesystem::path> path;  // none: no data directory yet
    // The search itself, safe on any thread.
    FileSearchResult Run() const;
  };
  void txtSrchString_Change();
  TypedSearch TypedSearchJob() const;
  void TypedSearchDone(const TypedSearch& job, FileSearchResult result);
  // 13 (Enter) and 10 (Ctrl+Enter) search; no key is consumed.
  void txtSrchString_KeyPress(int keyAscii);
  // Opens the entry's address in the web browser; no visit is recorded.
  void lstBookmarks_ItemClick(std::size_t index);
  // The client area's new size in twips. The layout's fractions are of the
  // window's outer size, which is the client area plus the design's frame
  // (120 by 405 twips): the desktop's own frame differs from one window
  // manager to the next, and this keeps the design positions at design size.
  void Form_Resize(int clientWidth, int clientHeight);
  // Closing the window forgets the text and the list.
  // Closing the window also keeps its size for the next time.
  void Form_Unload();

  static constexpr int kFrameWidth = 120;
  static constexpr int kFrameHeight = 405;

 private:
  Registry& registry_;
  Dialogs& dialogs_;
  Shell& shell_;
  const DataFile& file_;
  std::size_t generation_ = 0;  // counts the changes of the text and the searches on Enter
};

}  // namespace linkshelf
