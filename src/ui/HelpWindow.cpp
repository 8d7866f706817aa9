/*
 * Shows the help pages held in the program's resources, with a contents list and a search field
 * beside the page. The pages are read once, when the window is built, and list items refer to them
 * by file name. Choosing an item loads its page into the browser, and following a link there moves
 * the list's selection in turn, with signals blocked so the two do not chase each other.
 * HelpViewer checks that the pages exist, then creates the window on demand and reuses it until it
 * is closed.
 */
#include "ui/HelpWindow.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

// The resources live in a static library; naming them here keeps the linker
// from dropping them.
static void InitHelpResources() { Q_INIT_RESOURCE(help); }

namespace linkshelf {

namespace {

constexpr const char* kRoot = ":/help/";
constexpr const char* kIndex = "index.html";
constexpr int kFileRole = Qt::UserRole + 1;

// Gives an empty string when the file cannot be opened. LoadPages then still lists the page, but a
// search can find it only by its title.
QString ReadResource(const QString& file) {
  QFile in(kRoot + file);
  if (!in.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(in.readAll());
}

// Parsing the HTML drops the tags and resolves entities, so "Find &amp; open" becomes "Find &
// open" and a search never matches markup.
QString PlainText(const QString& html) {
  QTextDocument doc;
  doc.setHtml(html);
  return doc.toPlainText();
}

}  // namespace

// Static, like LoadPages, and callable before any window exists, so both register the resources
// themselves.
bool HelpWindow::PagesAvailable() {
  InitHelpResources();
  return QFile::exists(QString(kRoot) + kIndex);
}

std::vector<HelpWindow::Page> HelpWindow::LoadPages() {
  InitHelpResources();
  std::vector<Page> pages;
  const QString index = ReadResource(kIndex);
  pages.push_back({kIndex, "Contents", PlainText(index)});
  // Matches plain links to pages in the same folder: "main-window.html" fits, while a name with a
  // slash or a "#part" does not. The lazy group ends at the first closing tag, so two links on one
  // line stay two entries.
  static const QRegularExpression link(R"re(<a\s+href="([a-z0-9-]+\.html)"\s*>(.*?)</a>)re",
                                       QRegularExpression::CaseInsensitiveOption);
  for (auto it = link.globalMatch(index); it.hasNext();) {
    const auto match = it.next();
    const QString file = match.captured(1);
    // A page linked twice keeps its first title and place. The index is already in the vector, so
    // a link back to it adds nothing.
    const bool seen = std::any_of(pages.begin(), pages.end(), [&](const Page& p) { return p.file == file; });
    if (!seen) pages.push_back({file, PlainText(match.captured(2)), PlainText(ReadResource(file))});
  }
  return pages;
}

// A word may match inside a longer one, in the text or the title, so "mark" finds "bookmark". A
// blank query finds nothing, which is why the search field handles that case itself. The pointers
// refer into `pages` and hold only while that vector is unchanged.
std::vector<const HelpWindow::Page*> HelpWindow::Search(const std::vector<Page>& pages, const QString& query) {
  const QStringList words = query.split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts);
  std::vector<const Page*> found;
  if (words.isEmpty()) return found;
  for (const Page& page : pages) {
    const bool all = std::all_of(words.begin(), words.end(), [&](const QString& word) {
      return page.text.contains(word, Qt::CaseInsensitive) || page.title.contains(word, Qt::CaseInsensitive);
    });
    if (all) found.push_back(&page);
  }
  return found;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), pages_(LoadPages()) {
  setObjectName("HelpWindow");
  setWindowTitle("Linkshelf Help");
  // Wide enough that the page pane shows the widest window picture, the
  // main window's, without a scroll bar.
  resize(860, 560);

  auto* side = new QWidget(this);
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  search_ = new QLineEdit(side);
  search_->setObjectName("helpSearch");
  search_->setPlaceholderText("Search for words");
  search_->setClearButtonEnabled(true);
  list_ = new QListWidget(side);
  list_->setObjectName("helpContents");
  sideLayout->addWidget(search_);
  sideLayout->addWidget(list_);

  browser_ = new QTextBrowser(this);
  browser_->setObjectName("helpPage");
  browser_->setOpenExternalLinks(true);

  auto* splitter = new QSplitter(this);
  splitter->addWidget(side);
  splitter->addWidget(browser_);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({270, 590});
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(splitter);

  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text.trimmed().isEmpty()) {
      std::vector<const Page*> all;
      for (const Page& page : pages_) all.push_back(&page);
      FillList(all);
    } else {
      FillList(Search(pages_, text));
    }
  });
  connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item) ShowPage(item->data(kFileRole).toString());
  });
  // A link followed in the page selects that page in the list, when listed.
  connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
    const QString file = url.fileName();
    for (int i = 0; i < list_->count(); ++i) {
      if (list_->item(i)->data(kFileRole).toString() != file) continue;
      // Otherwise the handler above would load the page again by its bare file name and lose the
      // "#part" of the link just followed.
      const QSignalBlocker blocker(list_);
      list_->setCurrentRow(i);
      return;
    }
  });
  connect(search_, &QLineEdit::returnPressed, this, [this] {
    if (list_->count() > 0) list_->setCurrentRow(0);
  });
}

void HelpWindow::FillList(const std::vector<const Page*>& pages) {
  // Emptying the list would otherwise report a change of current item while the user is typing.
  const QSignalBlocker blocker(list_);
  list_->clear();
  for (const Page* page : pages) {
    auto* item = new QListWidgetItem(page->title, list_);
    item->setData(kFileRole, page->file);
  }
}

// The browser needs a URL where QFile takes a path: "qrc" before ":/help/" and "index.html" gives
// "qrc:/help/index.html".
void HelpWindow::ShowPage(const QString& file) { browser_->setSource(QUrl(QString("qrc") + kRoot + file)); }

void HelpWindow::Bring() {
  show();
  raise();
  activateWindow();
}

void HelpWindow::ShowContents() {
  search_->clear();  // lists every page again
  // Clearing a field that is already empty emits no textChanged, so in a new window the list would
  // stay empty without this.
  std::vector<const Page*> all;
  for (const Page& page : pages_) all.push_back(&page);
  FillList(all);
  list_->setCurrentRow(0);
  ShowPage(kIndex);
  Bring();
}

void HelpWindow::ShowSearch() {
  // True for a window not yet filled. Otherwise the earlier search and page are kept, even when
  // that search found nothing.
  if (list_->count() == 0 && search_->text().isEmpty()) {
    std::vector<const Page*> all;
    for (const Page& page : pages_) all.push_back(&page);
    FillList(all);
    ShowPage(kIndex);
  }
  Bring();
  search_->setFocus();
  search_->selectAll();
}

HelpWindow* HelpViewer::Window() {
  // Closing the window deletes it and the QPointer turns null, so the next request builds a new
  // one.
  if (!window_) {
    window_ = new HelpWindow();
    window_->setAttribute(Qt::WA_DeleteOnClose);
  }
  return window_;
}

namespace {
const char* const kMissing = "Unable to display Help Contents. The help pages are missing from this copy of Linkshelf.";
}

ActionResult HelpViewer::ShowContents() {
  if (!HelpWindow::PagesAvailable()) return ActionResult::Fail(kMissing);
  Window()->ShowContents();
  return ActionResult::Ok();
}

ActionResult HelpViewer::ShowSearch() {
  if (!HelpWindow::PagesAvailable()) return ActionResult::Fail(kMissing);
  Window()->ShowSearch();
  return ActionResult::Ok();
}

}  // namespace linkshelf
