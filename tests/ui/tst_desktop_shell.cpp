/*
 * Checks which URL DesktopShell::Open passes to the desktop for a stored address, and which texts
 * it refuses with an error. Before each test row the URL handlers of four schemes are pointed at
 * one UrlCatcher, and afterwards they are removed and its list is emptied. Nothing is launched for
 * those schemes; the tests compare the list and the returned ActionResult.
 */
#include <QDesktopServices>
#include <QTest>
#include <QUrl>

#include <string>
#include <vector>

#include "platform/linux/DesktopShell.h"

using namespace linkshelf;

namespace {

// Stands in for the desktop's handlers: QDesktopServices hands a URL of a
// scheme with a registered handler to it instead of to xdg-open.
class UrlCatcher final : public QObject {
  Q_OBJECT
 public:
  std::vector<QString> opened;
 public slots:
  // Qt calls this slot by its name, given as "open" in init. The encoded form is compared because
  // it shows each escape as it would be sent; it is pure ASCII, so Latin-1 loses nothing.
  void open(const QUrl& url) { opened.push_back(QString::fromLatin1(url.toEncoded())); }
};

}  // namespace

class DesktopShellTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls init before and cleanup after each row of a data table, so every row starts with
  // an empty list.
  void init() {
    for (const char* scheme : {"http", "https", "file", "mailto"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher_, "open");
  }
  void cleanup() {
    for (const char* scheme : {"http", "https", "file", "mailto"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    catcher_.opened.clear();
  }

  void opensExactlyWhatIsStored_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("opened");
    QTest::newRow("plain") << "http://www.example.com/news"
                           << "http://www.example.com/news";
    QTest::newRow("blanks in the path") << "http://example.com/c d"
                                        << "http://example.com/c%20d";
    // Only the blank is escaped. The stored %2F must not turn into "/" or into %252F, as either
    // would change the query.
    QTest::newRow("query and escapes kept") << "https://example.com/a?q=x y&r=%2F"
                                            << "https://example.com/a?q=x%20y&r=%2F";
    QTest::newRow("typed without scheme") << "www.example.com/news"
                                          << "http://www.example.com/news";
    // Read strictly as a URL, "example.com" before the colon would be the scheme, so host and port
    // need telling apart from that.
    QTest::newRow("host and port") << "example.com:8080/x"
                                   << "http://example.com:8080/x";
    // In a file name "#" is an ordinary character; it becomes %23, or the rest would be taken as a
    // fragment.
    QTest::newRow("a file") << "/home/jane/a b#1.html"
                            << "file:///home/jane/a%20b%231.html";
    QTest::newRow("mail") << "mailto:jane@example.com"
                          << "mailto:jane@example.com";
  }
  void opensExactlyWhatIsStored() {
    QFETCH(QString, stored);
    QFETCH(QString, opened);
    DesktopShell shell;
    const ActionResult result = shell.Open(stored.toStdString());
    QVERIFY2(result.ok, result.error.c_str());
    // The list must hold exactly one entry, so opening twice fails as well.
    QCOMPARE(catcher_.opened, std::vector<QString>{opened});
  }

  void refusesWhatIsNoAddressAndSaysWhy_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("an option") << "--help";
    QTest::newRow("a command substitution") << "$(x)";
    QTest::newRow("a host with a blank") << "http://a b/c d";
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
  }
  void refusesWhatIsNoAddressAndSaysWhy() {
    QFETCH(QString, stored);
    DesktopShell shell;
    const ActionResult result = shell.Open(stored.toStdString());
    QVERIFY(!result.ok);
    QVERIFY(catcher_.opened.empty());
    // The message quotes the stored text so that the user can find it; an empty or blank one
    // leaves nothing to quote.
    if (!stored.trimmed().isEmpty())
      QVERIFY2(result.error.find("\"" + stored.toStdString() + "\"") != std::string::npos, result.error.c_str());
  }

 private:
  // A member and not a local, because the handlers registered in init keep pointing at it until
  // cleanup.
  UrlCatcher catcher_;
};

QTEST_MAIN(DesktopShellTest)
#include "tst_desktop_shell.moc"
