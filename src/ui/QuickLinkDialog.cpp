#include "ui/QuickLinkDialog.h"

#include <QCompleter>
#include <QLineEdit>

#include "ui/ViewSupport.h"

namespace linkshelf {

QuickLinkDialog::QuickLinkDialog(frmQuickLink& model, QWidget* parent) : QDialog(parent), model_(model), scale_(*this) {
  setObjectName("frmQuickLink");
  // A tool window: a close box, no minimise or maximise box, no taskbar entry.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFont(FormFont());
  setFixedSize(scale_.Size(model_.size.width, model_.size.height));

  lblKey_ = MakeLabel(this, model_.lblKey);
  cmbKeys_ = new QComboBox(this);
  cmbKeys_->setObjectName(ToQt(model_.cmbKeys.name));
  cmbKeys_->setEditable(true);
  cmbKeys_->setInsertPolicy(QComboBox::NoInsert);
  // The box matches typed text to its list when the typing ends; ignoring
  // letter case it would make "f5" the list's "F5", which the model refuses.
  cmbKeys_->completer()->setCaseSensitivity(Qt::CaseSensitive);
  btnOK_ = new QPushButton(this);
  btnOK_->setObjectName(ToQt(model_.btnOK.name));
  btnOK_->setDefault(true);

  connect(cmbKeys_, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (!syncing_) model_.cmbKeys.caption = ToStd(text);
  });
  connect(btnOK_, &QPushButton::clicked, this, [this] {
    model_.btnOK_Click();
    Sync();
    if (model_.closed) done(QDialog::Accepted);
  });

  Sync();
}

void QuickLinkDialog::reject() {
  if (!model_.closed) model_.Form_Unload();
  QDialog::reject();
}

void QuickLinkDialog::Sync() {
  syncing_ = true;
  const QString caption = ToQt(model_.Caption);
  if (windowTitle() != caption) setWindowTitle(caption);
  QStringList keys;
  for (const auto& key : model_.cmbKeysList) keys << ToQt(key);
  QStringList shown;
  for (int i = 0; i < cmbKeys_->count(); ++i) shown << cmbKeys_->itemText(i);
  if (shown != keys) {
    cmbKeys_->clear();
    cmbKeys_->addItems(keys);
  }
  if (cmbKeys_->currentText() != ToQt(model_.cmbKeys.caption)) {
    // No list entry is selected unless the text is one of them.
    cmbKeys_->setCurrentIndex(cmbKeys_->findText(ToQt(model_.cmbKeys.caption)));
    cmbKeys_->setEditText(ToQt(model_.cmbKeys.caption));
  }
  MirrorLabel(*lblKey_, model_.lblKey, scale_);
  MirrorPlace(*cmbKeys_, model_.cmbKeys, scale_);
  MirrorButton(*btnOK_, model_.btnOK, scale_);
  syncing_ = false;
}

std::optional<int> QuickLinkKeyCode(int qtKey) {
  if (qtKey < Qt::Key_F1 || qtKey > Qt::Key_F12) return std::nullopt;
  return kKeyCodeF1 + (qtKey - Qt::Key_F1);
}

}  // namespace linkshelf
