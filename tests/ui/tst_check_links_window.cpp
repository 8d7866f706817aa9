/*
 * Follows one link check from the menu item to the saved file. The path of each bookmark's address
 * decides how Answer replies, so the expected counts follow from how the addresses are built. The
 * handler that works the dialog has to be queued on the form host before the menu item is
 * triggered, because it runs inside that call. The file is read only after the call returns.
 */
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

#include "UiHarness.h"
#include "store/Readers.h"
#include "support/EventLoopWait.h"
#include "support/LocalWebServer.h"
#include "ui/CheckLinksDialog.h"

// The real window over the real checker and four local servers: a
// collection of a thousand bookmarks checked, the moved ones updated and
// the dead ones deleted, each in two clicks.
using namespace linkshelf;
using namespace linkshelf::uitest;
using testing_support::LocalWebServer;
using testing_support::WebAnswer;
using testing_support::WebRequest;

namespace {

WebAnswer Answer(const WebRequest& r) {
  WebAnswer a;
  if (r.path.starts_with("/moved/")) {
    a.status = 301;
    a.reason = "Moved Permanently";
    // "/moved/" has 7 characters, so "/moved/3" leads to "/new/3". The location names no host and
    // stays on the same server, where "/new/" gets the default answer.
    a.headers["Location"] = "/new/" + r.path.substr(7);
  } else if (r.path.starts_with("/dead/")) {
    a.status = 404;
    a.reason = "Not Found";
  }
  return a;
}

}  // namespace

class CheckLinksWindowTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs this before the first test. With a proxy set in the environment, requests to the
  // local servers could be sent there instead.
  void initTestCase() {
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      ::unsetenv(name);
  }
  void checkThenUpdateTheMovedAndDeleteTheDead();
};

void CheckLinksWindowTest::checkThenUpdateTheMovedAndDeleteTheDead() {
  // Declared before the App so that the servers outlive its link checker.
  std::vector<std::unique_ptr<LocalWebServer>> servers;
  for (int s = 0; s < 4; ++s) {
    servers.push_back(std::make_unique<LocalWebServer>(Answer));
    QVERIFY(servers.back()->Listening());
  }
  std::string categories;
  std::string records;
  for (int c = 0; c < 10; ++c) categories += "Topic " + std::to_string(c) + "?>>\r\n";
  // The last digit picks both the category and the kind: 3 is moved, 7 is dead, the rest plain,
  // giving 100, 100 and 800. The remainder by 4 spreads the addresses over the servers.
  for (int i = 0; i < 1000; ++i) {
    const char* kind = i % 10 == 3 ? "/moved/" : i % 10 == 7 ? "/dead/" : "/page/";
    const std::string address = servers[static_cast<std::size_t>(i % 4)]->Url(kind + std::to_string(i));
    records += "Topic " + std::to_string(i % 10) + ">>Page " + std::to_string(i) + ">" + address + ">>>1/1/20>>>>\r\n";
  }
  App app;
  app.UseData(categories + "Links-\r\n" + records);
  QVERIFY(app.Start());

  // A failed QVERIFY inside the handler leaves only the handler, and one that never ran would fail
  // nothing; this flag shows that it was called.
  bool acted = false;
  app.host.ActOnNext([&](QDialog& view) {
    acted = true;
    auto* progress = view.findChild<QLabel*>("lblProgress");
    auto* counts = view.findChild<QLabel*>("lblCounts");
    auto* list = view.findChild<QTreeView*>("lstLinks");
    QVERIFY(progress && counts && list);
    // The window fills while the check runs, and the event loop turns.
    QVERIFY(testing_support::RunEventsUntil([&] { return progress->text() == "Checked 1000 bookmarks."; }, 60000));
    QVERIFY2(counts->text().contains("Moved permanently: 100"), qPrintable(counts->text()));
    QVERIFY2(counts->text().contains("Not found / Gone: 100"), qPrintable(counts->text()));
    QVERIFY2(counts->text().contains("OK: 800"), qPrintable(counts->text()));
    QCOMPARE(list->model()->rowCount(), 1000);

    // Stands for a click on a count, whose link is the status number; it selects the rows with
    // that status.
    emit counts->linkActivated(QString::number(static_cast<int>(LinkStatus::MovedPermanently)));
    QCOMPARE(list->selectionModel()->selectedRows().size(), 100);
    view.findChild<QPushButton*>("btnUpdate")->click();
    emit counts->linkActivated(QString::number(static_cast<int>(LinkStatus::NotFound)));
    // Exactly 100 also rules out moved rows still selected from the step before, which would be
    // deleted too.
    QCOMPARE(list->selectionModel()->selectedRows().size(), 100);
    view.findChild<QPushButton*>("btnDelete")->click();
    view.findChild<QPushButton*>("btnClose")->click();
  });
  auto* item = app.window.findChild<QAction*>("mnuOptionsCheckLinks");
  QVERIFY(item && item->isEnabled());
  item->trigger();
  QVERIFY(acted);

  const std::string data = app.Data();
  // Updating keeps a bookmark and deleting removes it: 1000 - 100 = 900.
  QCOMPARE(GetNumLinks(data), std::size_t{900});
  QVERIFY(data.find("/dead/") == std::string::npos);
  QVERIFY(data.find("/moved/") == std::string::npos);
  // Bookmark 3 was on server 3, as 3 % 4 is 3. The closing ">" keeps "/new/343" on the same server
  // from matching.
  QVERIFY(data.find(servers[3]->Url("/new/3") + ">") != std::string::npos);
  QVERIFY(!app.linkChecker.Running());
  QStringList unexpected;
  for (const std::string& seen : app.Unexpected()) unexpected << QString::fromStdString(seen);
  QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join("; ")));
}

QTEST_MAIN(CheckLinksWindowTest)
#include "tst_check_links_window.moc"
