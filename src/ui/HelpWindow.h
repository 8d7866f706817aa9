#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <QWidget>

#include <vector>

#include "ports/Help.h"

namespace linkshelf {

// The help pages, shipped in the program's resources under :/help. The
// contents list follows the links of the index page, in their order; the
// search field lists the pages whose text holds every word typed.
class HelpWindow final : public QWidget {
  Q_OBJECT
 public:
  struct Page {
    QString file;   // "main-window.html"
    QString title;  // the link text of the index page
    QString text;   // the page as plain text, for searching
  };

  explicit HelpWindow(QWidget* parent = nullptr);

  // Whether the pages are there to show.
  static bool PagesAvailable();
  // The pages of the contents, in order.
  static std::vector<Page> LoadPages();
  // The pages holding every word of `query`, regardless of letter case.
  static std::vector<const Page*> Search(const std::vector<Page>& pages, const QString& query);

  void ShowContents();
  void ShowSearch();
  void ShowPage(const QString& file);

  QListWidget* list() const { return list_; }
  QLineEdit* searchField() const { return search_; }
  QTextBrowser* browser() const { return browser_; }

 private:
  void FillList(const std::vector<const Page*>& pages);
  void Bring();

  std::vector<Page> pages_;
  QLineEdit* search_;
  QListWidget* list_;
  QTextBrowser* browser_;
};

// The Help port over the help window, made when first asked for.
class HelpViewer final : public Help {
 public:
  HelpViewer() = default;
  ~HelpViewer() override { delete window_; }
  HelpViewer(const HelpViewer&) = delete;
  HelpViewer& operator=(const HelpViewer&) = delete;
  ActionResult ShowContents() override;
  ActionResult ShowSearch() override;
  HelpWindow* window() const { return window_; }

 private:
  HelpWindow* Window();
  QPointer<HelpWindow> window_;
};

}  // namespace linkshelf
