/*
 * Shows bookmarks that share an address in the duplicates window, opens one, deletes another and
 * checks what reaches the shell and the delete callback. The form gets its groups before the
 * dialog is built on it. The callback records the lines it is handed and returns the groups of an
 * empty text, so the list has to end up empty.
 */
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "exchange/Duplicates.h"
#include "fakes/DataFileFixture.h"
#include "fakes/FakePorts.h"
#include "forms/dialogs/frmFindDuplicates.h"
#include "ui/FindDuplicatesDialog.h"

using namespace linkshelf;

namespace {

// The first two addresses count as one: scheme and host ignore case, 80 is the default port of
// http, and an empty path equals a single slash. Other has no partner, so it must not show.
const std::string kFile = fakes::CrLf({
    "News?>>",
    "Links-",
    "News>>Paper>http://paper.example/>>2/2/20>1/1/20>>>>",
    "News>>Caf\xC3\xA9 Paper>HTTP://Paper.Example:80>>>1/3/20>>>>",
    "News>>Other>http://other.example/>>>1/4/20>>>>",
});

}  // namespace

// The window mirrors the groups, views into the file's text: one branch per
// address, a row per bookmark with its columns; Delete hands the selected
// entries to the form in one call and shows the groups it gets back.
class FindDuplicatesWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void showsTheGroupsAndDeletesTheSelected() {
    fakes::RecordingShell shell;
    std::vector<std::string> removed;
    frmFindDuplicates form(shell, [&](const std::vector<DuplicateEntry>& entries) {
      // Copied into strings, since an entry only views the file's text.
      for (const DuplicateEntry& e : entries) removed.emplace_back(e.line);
      return FindDuplicateGroups(std::string());
    });
    form.Load(FindDuplicateGroups(kFile));
    FindDuplicatesDialog dialog(form);
    auto& list = *dialog.findChild<QTreeWidget*>("lstDuplicates");
    QCOMPARE(list.topLevelItemCount(), 1);
    QTreeWidgetItem& group = *list.topLevelItem(0);
    QCOMPARE(group.text(0), QString("http://paper.example/"));
    QCOMPARE(group.text(1), QString("2 bookmarks"));
    QCOMPARE(group.childCount(), 2);
    const QStringList second = {group.child(1)->text(0), group.child(1)->text(1), group.child(1)->text(2),
                                group.child(1)->text(3), group.child(1)->text(4)};
    QCOMPARE(second,
             (QStringList{"HTTP://Paper.Example:80", "News", QString::fromUtf8("Caf\xC3\xA9 Paper"), "1/3/20", ""}));
    QCOMPARE(group.child(0)->text(4), QString("2/2/20"));

    // Emitted by hand, so the dialog need not be on screen for a click to land on the row.
    emit list.itemActivated(group.child(0), 0);
    QCOMPARE(shell.opened, (std::vector<std::string>{"http://paper.example/"}));

    group.child(1)->setSelected(true);
    auto& remove = *dialog.findChild<QPushButton*>("btnDelete");
    QVERIFY(remove.isEnabled());
    remove.click();
    // The callback gets the complete line of the selected row and nothing of the other.
    QCOMPARE(removed, (std::vector<std::string>{"News>>Caf\xC3\xA9 Paper>HTTP://Paper.Example:80>>>1/3/20>>>>"}));
    QCOMPARE(list.topLevelItemCount(), 0);
    QVERIFY(!remove.isEnabled());
  }
};

QTEST_MAIN(FindDuplicatesWindowTest)
#include "tst_find_duplicates_window.moc"
