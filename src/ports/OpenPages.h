#pragma once

#include <string>
#include <vector>

// The pages a web browser has open, read from where the browser keeps them.
namespace linkshelf {

struct OpenPage {
  // The selected tab's title, UTF-8, as the browser keeps it: a page without
  // a title of its own has an empty one or its address.
  std::string title;
  std::string url;
  bool Untitled() const { return title.empty() || title == url; }
};

struct OpenPagesResult {
  std::vector<OpenPage> pages;  // one per browser window, its selected tab, front window first
  // Empty when the pages were read or the browser keeps none (not installed,
  // no session yet). Otherwise what went wrong, naming the file.
  std::string error;
};

class OpenPages {
 public:
  virtual ~OpenPages() = default;
  virtual OpenPagesResult SelectedTabs() = 0;
};

}  // namespace linkshelf
