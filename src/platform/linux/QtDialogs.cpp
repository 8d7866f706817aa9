#include "platform/linux/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QWidget>

namespace linkshelf {

namespace {
QMessageBox::Icon ToQt(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

QWidget* ActiveParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::optional<std::string> Chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

// The folder a picker opens in: the initial folder, with the proposed name
// for a save picker.
QString StartAt(const FilePick& pick) {
  if (pick.initialName.empty()) return Q(pick.initialDir);
  if (pick.initialDir.empty()) return Q(pick.initialName);
  return Q(pick.initialDir + "/" + pick.initialName);
}
// The extension of a filter's first plain pattern ("Bookmarks (*.bkm)" gives
// "bkm"); empty when it has none, as for "bookmark.htm".
QString FirstExtension(const QString& filter) {
  static const QRegularExpression pattern(QStringLiteral(R"(\*\.([A-Za-z0-9]+)(?=[\s)]))"));
  const QRegularExpressionMatch match = pattern.match(filter);
  return match.hasMatch() ? match.captured(1) : QString();
}

// The filters name the extensions in lower case ("*.html *.htm") and match
// them in any letter case, as a user expects of Export.HTML or OLD.BKM. The
// desktop's own file chooser matches patterns letter for letter, so the
// pickers are Qt's, whose matching follows the filter's case flag.
void MatchAnyLetterCase(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
}
}  // namespace

std::optional<std::optional<std::string>> QtDialogs::Scripted(Question question) {
  if (!scripted_) return std::nullopt;
  asked.push_back(question);
  if (answers_.empty()) {
    unanswered.push_back(question);
    return std::optional<std::string>();
  }
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer(question);
}

void QtDialogs::MsgBox(const std::string& text, const std::string& title, MsgIcon icon, const std::string& details) {
  if (Scripted({"message", title, text, details})) return;
  QMessageBox box(ToQt(icon), Q(title), Q(text), QMessageBox::Ok, ActiveParent());
  // Messages quote file names and bookmark texts: never let them render as markup.
  box.setTextFormat(Qt::PlainText);
  if (!details.empty()) box.setDetailedText(Q(details));
  box.exec();
}

bool QtDialogs::Ask(const std::string& text, const std::string& title) {
  if (auto answer = Scripted({"question", title, text, {}})) return *answer == std::optional<std::string>("yes");
  QMessageBox box(QMessageBox::Question, Q(title), Q(text), QMessageBox::Yes | QMessageBox::No, ActiveParent());
  box.setTextFormat(Qt::PlainText);
  // No is the safe answer: Enter alone never adds what the user was warned of.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> QtDialogs::InputBox(const std::string& prompt, const std::string& title,
                                               const std::string& initial) {
  if (auto answer = Scripted({"input", title, prompt, {}})) return *answer;
  QInputDialog dialog(ActiveParent());
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(Q(title));
  dialog.setLabelText(Q(prompt));
  dialog.setTextValue(Q(initial));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

void QtDialogs::Beep() { QApplication::beep(); }

std::optional<std::string> QtDialogs::OpenFileName(const FilePick& pick) {
  if (auto answer = Scripted({"open", pick.title, pick.filter, pick.initialDir})) return *answer;
  QFileDialog dialog(ActiveParent(), Q(pick.title), StartAt(pick), Q(pick.filter));
  MatchAnyLetterCase(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Chosen(dialog.selectedFiles().constFirst());
}

std::optional<std::string> QtDialogs::SaveFileName(const FilePick& pick) {
  if (auto answer = Scripted({"save", pick.title, pick.filter, pick.initialDir})) return *answer;
  QFileDialog dialog(ActiveParent(), Q(pick.title), StartAt(pick), Q(pick.filter));
  MatchAnyLetterCase(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A name typed without an extension gets the chosen type's: "Work" under
  // "Bookmarks (*.bkm)" is saved as Work.bkm, which Open's filter then shows
  // and the file association opens. The dialog asks before an existing file
  // is replaced, with the extension already added.
  dialog.setDefaultSuffix(FirstExtension(dialog.selectedNameFilter()));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog](const QString& filter) { dialog.setDefaultSuffix(FirstExtension(filter)); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Chosen(dialog.selectedFiles().constFirst());
}

std::optional<std::string> QtDialogs::FolderName(const std::string& title, const std::string& initialDir) {
  if (auto answer = Scripted({"folder", title, {}, initialDir})) return *answer;
  return Chosen(QFileDialog::getExistingDirectory(ActiveParent(), Q(title), Q(initialDir)));
}

}  // namespace linkshelf
