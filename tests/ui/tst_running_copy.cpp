#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/linux/LocalRunningCopy.h"
#include "store/BatchWriter.h"
#include "store/FileIO.h"
#include "ui/UiHarness.h"

using namespace linkshelf;
using namespace linkshelf::uitest;

namespace {

constexpr int kProcessMs = 30000;

const std::string kShown = "News?>>\r\nLinks-\r\nNews>>Paper>http://paper/>>>12/26/98>>>>\r\n";
const std::string kOther = "Music?>>\r\nLinks-\r\nMusic>>Blue Note>http://bluenote/>>>12/27/98>>>>\r\n";

// The program itself, started as a user starts it, with the runtime folder
// the test's copy serves in.
QProcess* StartProgram(const fs::path& runtime, const fs::path& workingDirectory, const QStringList& args) {
  auto* program = new QProcess;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  program->setProcessEnvironment(env);
  program->setWorkingDirectory(QString::fromStdString(workingDirectory.string()));
  program->start(LINKSHELF_PROGRAM, args);
  return program;
}

}  // namespace

class RunningCopyTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void aLaterStartHandsItsFileToTheRunningCopy();
  void trayArgumentOnlyShowsTheTrayIcon();
  void aLaterStartBringsBackAWindowHiddenInTheTray();
  void aKilledCopyBlocksNoStart();
  void brokenMessagesAreDropped();

 private:
  fs::path runtime_;
};

void RunningCopyTest::init() {
  // The folder the socket and the lock go in, the one the program finds.
  runtime_ = fs::temp_directory_path() / ("linkshelf-run-" + std::to_string(::getpid()));
  fs::remove_all(runtime_);
  fs::create_directories(runtime_);
  ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
}

void RunningCopyTest::cleanup() { fs::remove_all(runtime_); }

// The file manager opens a .bkm while the program runs: the later start
// hands it over and ends, the running window shows that file as File > Open
// would, and its writes go there, not into the file it showed before.
void RunningCopyTest::aLaterStartHandsItsFileToTheRunningCopy() {
  App app;
  app.UseData(kShown);
  QVERIFY(app.Start());
  LocalRunningCopy running = LocalRunningCopy::ForThisSession();
  QCOMPARE(running.Claim({"/", {}}), StartRole::First);
  int handed = 0;
  running.Receive([&](const HandedStart& start) {
    ++handed;
    app.program.AnotherStart(start);
  });
  const fs::path folder = app.folders.data / "other";
  WriteFile(folder / "Work.bkm", kOther);

  // Relative to the folder the later start was made in.
  QProcess* later = StartProgram(runtime_, folder, {"Work.bkm"});
  QVERIFY(later->waitForFinished(kProcessMs));
  QCOMPARE(later->exitStatus(), QProcess::NormalExit);
  QCOMPARE(later->exitCode(), 0);
  delete later;

  QTRY_COMPARE_WITH_TIMEOUT(handed, 1, kProcessMs);
  QCOMPARE(app.model.Caption, std::string("Linkshelf - /Work.bkm"));
  QCOMPARE(app.model.browser.Slot(1).caption, std::string("Music"));
  QCOMPARE(app.registry.GetAppSetting(kAppName, kSettings, "Directory"), folder.string() + "/");
  QCOMPARE(app.registry.GetAppSetting(kAppName, kSettings, "BookmarkFile"), std::string("/Work.bkm"));
  QVERIFY(app.window.isVisible());

  const BatchResult added =
      AddBookmarks(app.model.dataFile, {Record{"Music", "Jazz", "http://jazz/", {}, {}, "1/1/27"}});
  QVERIFY(added.Written());
  QVERIFY(ReadFile(folder / "Work.bkm").find("Music>>Jazz>http://jazz/") != std::string::npos);
  QCOMPARE(app.Data(), kShown);
  QVERIFY(app.Unexpected().empty());
}

// "TB" from a later start shows the tray icon and nothing else: the window
// keeps its state and its file.
void RunningCopyTest::trayArgumentOnlyShowsTheTrayIcon() {
  App app;
  app.trayIcon.desktopHasTray = true;
  app.UseData(kShown);
  QVERIFY(app.Start());
  LocalRunningCopy running = LocalRunningCopy::ForThisSession();
  QCOMPARE(running.Claim({"/", {}}), StartRole::First);
  int handed = 0;
  running.Receive([&](const HandedStart& start) {
    ++handed;
    app.program.AnotherStart(start);
  });
  QVERIFY(!app.trayIcon.shown);
  const std::string caption = app.model.Caption;

  LocalRunningCopy later = LocalRunningCopy::ForThisSession();
  QCOMPARE(later.Claim({"/", {"TB"}}), StartRole::HandedOver);
  QTRY_COMPARE(handed, 1);
  QVERIFY(app.trayIcon.shown);
  QVERIFY(app.window.isVisible());
  QCOMPARE(app.model.Caption, caption);
  QCOMPARE(app.Data(), kShown);
}

void RunningCopyTest::aLaterStartBringsBackAWindowHiddenInTheTray() {
  App app;
  app.trayIcon.desktopHasTray = true;
  app.UseData(kShown);
  app.model.Form_Load({"TB"});
  app.window.Start();
  QVERIFY(!app.window.isVisible());
  LocalRunningCopy running = LocalRunningCopy::ForThisSession();
  QCOMPARE(running.Claim({"/", {}}), StartRole::First);
  running.Receive([&](const HandedStart& start) { app.program.AnotherStart(start); });

  LocalRunningCopy later = LocalRunningCopy::ForThisSession();
  QCOMPARE(later.Claim({"/", {}}), StartRole::HandedOver);
  QTRY_VERIFY(app.window.isVisible());
  QVERIFY(app.model.Visible);
  QCOMPARE(app.Data(), kShown);
}

// A copy killed -9 leaves its socket and its lock behind; the next start
// still becomes the running copy, and the one after it reaches that.
void RunningCopyTest::aKilledCopyBlocksNoStart() {
  TempHome home;  // the killed copy's settings and desktop files stay in here
  QProcess* killed = StartProgram(runtime_, home.root.path(), {});
  const QString socket = LocalRunningCopy::ForThisSession().SocketPath();
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket) && QFileInfo::exists(socket + ".lock"), kProcessMs);
  killed->kill();
  QVERIFY(killed->waitForFinished(kProcessMs));
  delete killed;
  QVERIFY(QFileInfo::exists(socket));
  QVERIFY(QFileInfo::exists(socket + ".lock"));

  LocalRunningCopy next = LocalRunningCopy::ForThisSession();
  const StartRole role = next.Claim({"/", {}});
  QVERIFY2(role == StartRole::First, qPrintable(QString("role %1").arg(static_cast<int>(role))));
  std::vector<std::string> received;
  next.Receive([&](const HandedStart& start) { received = start.args; });
  LocalRunningCopy after = LocalRunningCopy::ForThisSession();
  QCOMPARE(after.Claim({"/", {"a b.bkm", "\xE9"}}), StartRole::HandedOver);
  QTRY_COMPARE(received.size(), std::size_t{2});
  QCOMPARE(received[0], std::string("a b.bkm"));
  QCOMPARE(received[1], std::string("\xE9"));  // arguments arrive as the bytes they were
}

// What a peer sends that no start would (a length beyond any command line,
// a body that is not the message) is dropped without effect.
void RunningCopyTest::brokenMessagesAreDropped() {
  struct Case {
    const char* what;
    QByteArray bytes;
    bool broken;
    bool complete;
  };
  const QByteArray good = EncodeHandedStart({"/home", {"x.bkm"}});
  const Case cases[] = {
      {"a whole message", good, false, true},
      {"half a message", good.left(good.size() / 2), false, false},
      {"a huge length", QByteArray("\x7f\xff\xff\xff", 4), true, false},
      {"a body that is not the message", QByteArray("\0\0\0\3abc", 7), true, false},
  };
  for (const auto& c : cases) {
    QByteArray buffer = c.bytes;
    bool broken = false;
    const auto start = DecodeHandedStart(buffer, broken);
    QVERIFY2(broken == c.broken, c.what);
    QVERIFY2(start.has_value() == c.complete, c.what);
    if (start) QCOMPARE(start->args, std::vector<std::string>{"x.bkm"});
  }
}

QTEST_MAIN(RunningCopyTest)
#include "tst_running_copy.moc"
