/*
 * Feeds drag-and-drop events and right clicks to the program and checks the bookmarks that end up
 * in the data file. A folder dropped on the import dialog goes through FavoritesFeature, a browser
 * link dropped on a category button becomes a record there, and Cut with Paste moves a record
 * between categories. Helpers build the events and turn the file's bytes into sorted links, so
 * that most comparisons do not hang on record order. Each test sets up its own App with UseData
 * before Start.
 */
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QUrl>

#include "UiHarness.h"
#include "fakes/FakeSpecialFolders.h"
#include "forms/main/FavoritesFeature.h"
#include "support/ExpectedFavorites.h"
#include "ui/ImportFavoritesDialog.h"
#include "ui/ViewSupport.h"

using namespace linkshelf;
using namespace linkshelf::uitest;

namespace {

// The macro comes from the build and names the folder with the sample favorites and their expected
// result.
const fs::path kFixtures = LINKSHELF_FIXTURES;

// Delivers a drag that enters and drops on `target`, as the window system
// does; true when the target accepted the drag.
bool DragAndDrop(QWidget& target, QMimeData& mime) {
  const QPoint at = target.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &enter);
  // A target that refuses the entering drag gets no drop, just as with a real one.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
  // The drop is read once the event has been answered.
  QCoreApplication::processEvents();
  return drop.isAccepted();
}

// Low byte first and no byte order mark: "é", U+00E9, becomes E9 00. This is how text/x-moz-url
// carries its text.
QByteArray Utf16Le(const QString& text) {
  QByteArray bytes;
  for (QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  return bytes;
}

// Takes its own copy and orders it by category, then name, then address, so two lists with the
// same links compare equal whatever order they were found in.
std::vector<FavoriteLink> SortedLinks(std::vector<FavoriteLink> links) {
  std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) {
    return std::tie(a.category, a.name, a.address) < std::tie(b.category, b.name, b.address);
  });
  return links;
}

// The records of a data file, as category, name and address.
std::vector<FavoriteLink> LinksIn(const std::string& bytes) {
  std::vector<FavoriteLink> links;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    // A last line without CR LF still counts. Moving on by two then puts start past the end, which
    // stops the loop.
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    start = end + 2;
    // Category header lines are no bookmarks; other lines that do not parse as a record, such as
    // "Links-", drop out in the next step.
    if (line.find("?>>") != std::string::npos) continue;
    if (auto record = ParseRecordLine(line)) links.push_back({record->category, record->name, record->address});
  }
  return SortedLinks(links);
}

// The item names of a popup menu and whether each is enabled.
QStringList ItemsOf(const QMenu& menu) {
  // Names keep the menu's order and disabled items are marked, so a single list comparison covers
  // content, order and state.
  QStringList items;
  for (QAction* action : menu.actions()) items << action->objectName() + (action->isEnabled() ? "" : " (disabled)");
  return items;
}

}  // namespace

class FavoritesDropTest : public QObject {
  Q_OBJECT
 private slots:
  void droppedFilesImportInOneBatchWithOneSummary();
  void linkFromABrowserDroppedOnACategoryButton();
  void rightClickCutAndPasteMovesABookmark();
};

void FavoritesDropTest::droppedFilesImportInOneBatchWithOneSummary() {
  App app;
  fakes::FixedSpecialFolders folders;
  folders.favorites = app.folders.home / ".local/share/linkshelf/Favorites";
  // Attached to the model before the start; it takes the folder locations from `folders`, which is
  // declared earlier and so outlives it.
  FavoritesFeature favorites(app.model, folders);
  app.UseData("-Links-\r\n");
  QVERIFY(app.Start());

  // The sample tree, copied so the walk reads a tree of its own.
  const fs::path tree = app.folders.root.path() / "dropped" / "favorites";
  // Only the parent is made here; the recursive copy creates "favorites" itself. That name
  // matters, since it turns up as a category below.
  fs::create_directories(tree.parent_path());
  fs::copy(kFixtures / "favorites", tree, fs::copy_options::recursive);

  QStringList summaries;
  QString details;
  // Records the summary and its details and answers with no choice. It is set up before the
  // import, as the summary appears during the drop.
  app.dialogs.AnswerNext([&](const QtDialogs::Question& question) {
    summaries << QString::fromStdString(question.title + ": " + question.text);
    details = QString::fromStdString(question.details);
    return std::optional<std::string>();
  });
  // Serves as proof that the dialog appeared and as the handle for closing it later: unlike the
  // Add dialog, this one is still open when trigger() returns.
  ImportFavoritesDialog* shown = nullptr;
  WhenShown<ImportFavoritesDialog>(app.host, [&](ImportFavoritesDialog& view) {
    shown = &view;
    QCOMPARE(view.windowTitle(), QString("Import Internet Explorer Favorites"));
    QCOMPARE(view.size(), QSize(432, 140));  // 6480 by 2100 twips at 96 dpi
    // A title bar holds the caption, in bold, beside an icon and three
    // buttons about as wide as the bar is high.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int titleBar = view.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // Allows the caption's width in bold plus four squares of the bar's height, so the title is
    // not cut off at the fixed width.
    QVERIFY(QFontMetrics(bold).horizontalAdvance(view.windowTitle()) + 4 * titleBar <= view.width());
    auto* text = view.findChild<QLabel*>("frmInstructions");
    QVERIFY(text);
    QVERIFY2(text->text().startsWith("To import Internet Explorer Favorites, open your favorites folder in your file "
                                     "manager, or click"),
             qPrintable(text->text()));
    QVERIFY(!text->text().contains("Windows"));
    QVERIFY(text->text().endsWith(
        "on the button labeled 'Open Favorites'.  Drag-and-drop the favorites onto this screen."));
    auto* open = view.findChild<QPushButton*>("cmdOpenFavorites");
    QVERIFY(open);
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(app.shell.opened, std::vector<std::string>{folders.favorites->string()});
    // Opening a folder needs one that exists, so after the click it has to be there.
    QVERIFY(fs::is_directory(*folders.favorites));

    QMimeData mime;
    // A single folder URL is dropped; the files inside are found by walking it.
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(tree.string()))});
    QVERIFY(DragAndDrop(view, mime));
  });
  QAction* import = app.window.findChild<QAction*>("mnuImpIEFav");
  QVERIFY(import && import->isEnabled());
  import->trigger();
  QVERIFY(shown);

  // Both sides are sorted, because the order in which a folder is walked is not part of the
  // expectation.
  QCOMPARE(LinksIn(app.Data()), SortedLinks(testing::ReadExpectedFavorites(kFixtures / "favorites-expected.json")));
  QCOMPARE(summaries, QStringList{"Import Internet Explorer Favorites: 9 bookmarks were imported. 1 item was not "
                                  "added. The details list each with the reason."});
  // The details begin with the full path of the one item left out, followed by the reason.
  QVERIFY2(details.startsWith(QString::fromStdString((tree / "Misc/No Address.url").string()) + ": "),
           qPrintable(details));

  // The new categories are in the column already; closing rebuilds it again.
  QStringList captions;
  for (int n = 1; n <= 6; ++n) captions << app.Find<QPushButton>(qPrintable(QString("Cat%1").arg(n)))->text();
  // Sorted for the same reason. The comparison goes by character code, which puts the lower-case
  // "favorites" after the capitals.
  captions.sort();
  QCOMPARE(captions, (QStringList{"Links", "Misc", "News", "Sport", "Tools.old", "favorites"}));
  // Changes the file behind the running program. If closing really reads it again, the six
  // categories become seven and the new first line gets the first button.
  WriteFile(app.DataPath(), "Added elsewhere?>>\r\n" + app.Data());
  shown->close();
  QCOMPARE(app.model.browser.CategoryCount, 7);
  QCOMPARE(app.Find<QPushButton>("Cat1")->text(), QString("Added elsewhere"));
  QVERIFY(app.Unexpected().empty());
}

void FavoritesDropTest::linkFromABrowserDroppedOnACategoryButton() {
  App app;
  app.UseData("News?>>\r\nTools?>>\r\nLinks-\r\nNews>>Paper>http://b/>>>12/26/98>>>>\r\n");
  app.clock.date = "09/10/26";
  QVERIFY(app.Start());
  auto* tools = app.Find<QPushButton>("Cat2");
  QCOMPARE(tools->text(), QString("Tools"));

  QMimeData text;
  text.setText("just words");
  // Plain text without an address is turned down on entering already, so no drop is tried.
  QDragEnterEvent refused(tools->rect().center(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tools, &refused);
  QVERIFY(!refused.isAccepted());

  QMimeData mime;
  // This format holds the address, a line break and the page title. The URL list set next has the
  // host in its ASCII form and no title, so the expected record shows which of the two is
  // preferred.
  mime.setData("text/x-moz-url",
               Utf16Le(QString::fromUtf8("https://caf\xC3\xA9.example/menu?day=1\nCaf\xC3\xA9 menu")));
  mime.setUrls({QUrl("https://xn--caf-dma.example/menu?day=1")});
  QVERIFY(DragAndDrop(*tools, mime));
  QVERIFY2(app.Data().ends_with("Tools>>Caf\xC3\xA9 menu>https://caf\xC3\xA9.example/menu?day=1>>>09/10/26>>>>\r\n"),
           app.Data().c_str());

  // What a browser's drop looks like through Qt on X11: the title only in the Netscape format.
  QMimeData x11;
  x11.setData("_NETSCAPE_URL", "https://x11.example/\nSeen on X11");
  x11.setUrls({QUrl("https://x11.example/")});
  QVERIFY(DragAndDrop(*tools, x11));
  QVERIFY(app.Data().ends_with("Tools>>Seen on X11>https://x11.example/>>>09/10/26>>>>\r\n"));

  QMimeData bare;
  // Without a title the address serves as the name too. The drop goes to Cat1, so the record
  // belongs to News.
  bare.setUrls({QUrl("https://plain.example/")});
  QVERIFY(DragAndDrop(*app.Find<QPushButton>("Cat1"), bare));
  QVERIFY(app.Data().ends_with("News>>https://plain.example/>https://plain.example/>>>09/10/26>>>>\r\n"));

  // A file of this computer is taken, to be told why it gives no bookmark.
  QString told;
  app.dialogs.AnswerNext([&](const QtDialogs::Question& question) {
    told = QString::fromStdString(question.details);
    return std::optional<std::string>();
  });
  QMimeData file;
  file.setUrls({QUrl::fromLocalFile("/home/me/report.pdf")});
  const std::string before = app.Data();
  // True because the drag is accepted although no bookmark results: a refusal would leave the user
  // without the explanation.
  QVERIFY(DragAndDrop(*tools, file));
  QCOMPARE(app.Data(), before);
  QVERIFY2(told.startsWith("/home/me/report.pdf: a file of this computer"), qPrintable(told));
  QVERIFY(app.Unexpected().empty());
}

void FavoritesDropTest::rightClickCutAndPasteMovesABookmark() {
  App app;
  app.UseData(
      "News?>>\r\nTools?>>\r\nLinks-\r\nNews>>Paper>http://b/>>>12/26/98>>>>\r\n"
      "News>>Radio>http://r/>>>12/27/98>>>>\r\n");
  QVERIFY(app.Start());

  // Before any Copy or Cut, Paste is there but disabled, and picking it does nothing.
  QStringList seen;
  // The hook receives the menu in place of a user and returns the object name of the item to pick.
  // It stays set for later clicks, so each step below replaces it.
  app.window.popupHook = [&](QMenu& menu) {
    seen = ItemsOf(menu);
    return QString("mnuCategoriesPaste");
  };
  const std::string before = app.Data();
  QTest::mouseClick(app.Find<QPushButton>("Cat2"), Qt::RightButton);
  QCOMPARE(seen, QStringList{"mnuCategoriesPaste (disabled)"});
  QCOMPARE(app.Data(), before);

  QTest::mouseClick(app.Find<QPushButton>("Cat1"), Qt::LeftButton);  // News opens: Paper, Radio
  auto* radio = app.Find<QLabel>("bookmark2");
  QCOMPARE(radio->text(), QString("Radio"));
  app.window.popupHook = [&](QMenu& menu) {
    seen = ItemsOf(menu);
    return QString("mnuBookmarksCut");
  };
  QTest::mouseClick(radio, Qt::RightButton);
  QCOMPARE(seen, (QStringList{"mnuBookmarksCut", "mnuBookmarksCopy", "mnuBookmarksClear"}));
  // A right click selects the row as well, so the panel shows the bookmark that the menu acts on.
  QCOMPARE(app.Find<QLineEdit>("txtName")->text(), QString("Radio"));
  QCOMPARE(app.model.lblBookmarkClipBoard.tag, std::string("1"));

  app.window.popupHook = [&](QMenu& menu) {
    seen = ItemsOf(menu);
    return QString("mnuCategoriesPaste");
  };
  // Tools has moved down below News's rows.
  auto* toolsButton = app.Find<QPushButton>("Cat2");
  QCOMPARE(toolsButton->text(), QString("Tools"));
  QTest::mouseClick(toolsButton, Qt::RightButton);
  QCOMPARE(seen, QStringList{"mnuCategoriesPaste"});
  // Paper stays and Radio is listed once, under Tools: the record was moved and not copied.
  QCOMPARE(LinksIn(app.Data()),
           (std::vector<FavoriteLink>{{"News", "Paper", "http://b/"}, {"Tools", "Radio", "http://r/"}}));
  // After a pasted Cut the clipboard label is hidden again.
  QVERIFY(!app.Find<QLabel>("lblBookmarkClipBoard")->isVisible());
  QVERIFY(app.Unexpected().empty());
}

QTEST_MAIN(FavoritesDropTest)
#include "tst_favorites_drop.moc"
