/*
 * Shows the add form's model and writes what the user types straight back into it. The model
 * decides whether an add succeeds; afterwards the view tells its owner, copies the model into the
 * widgets and closes if the model has unloaded itself. The syncing_ flag separates the two
 * directions, so that filling a widget from the model is not taken for typing.
 */
#include "ui/AddBookmarkDialog.h"

#include <QLineEdit>

#include "ui/ViewSupport.h"
#include "ui/widgets/StaysUnminimised.h"

namespace linkshelf {

AddBookmarkDialog::AddBookmarkDialog(frmAddBookmark& model, std::function<void()> onChange, QWidget* parent)
    : QDialog(parent), model_(model), onChange_(std::move(onChange)), scale_(*this) {
  setObjectName("frmAddBookmark");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  installEventFilter(new StaysUnminimised(this));
  setFont(FormFont());
  setFixedSize(scale_.Size(model_.size.width, model_.size.height));

  lblCategory_ = MakeLabel(this, model_.lblCategory);
  cmbCategory_ = new QComboBox(this);
  cmbCategory_->setObjectName(ToQt(model_.cmbCategory.name));
  cmbCategory_->setEditable(true);
  // Otherwise Enter would put the typed text into the list, which is meant to match the model's.
  cmbCategory_->setInsertPolicy(QComboBox::NoInsert);
  // The existing names are offered as the list only: completing what is
  // typed would turn "Se" into "Search", and the category is kept as typed.
  cmbCategory_->setCompleter(nullptr);
  lblName_ = MakeLabel(this, model_.lblName);
  txtName_ = new QLineEdit(this);
  txtName_->setObjectName(ToQt(model_.txtName.name));
  lblAddress_ = MakeLabel(this, model_.lblAddress);
  txtAddress_ = new FocusLineEdit(this);
  txtAddress_->setObjectName(ToQt(model_.txtAddress.name));
  lblDescription_ = MakeLabel(this, model_.lblDescription);
  txtDescription_ = new QPlainTextEdit(this);
  txtDescription_->setObjectName(ToQt(model_.txtDescription.name));
  // Tab would otherwise be typed into the description instead of moving on to the next field.
  txtDescription_->setTabChangesFocus(true);
  lblAdditionDate_ = MakeLabel(this, model_.lblAdditionDate);
  txtAdditionDate_ = new QLineEdit(this);
  txtAdditionDate_->setObjectName(ToQt(model_.txtAdditionDate.name));
  chkMore_ = new QCheckBox(this);
  chkMore_->setObjectName(ToQt(model_.chkMore.name));
  lblClick_ = MakeLabel(this, model_.lblClick);
  btnAdd_ = new QPushButton(this);
  btnAdd_->setObjectName(ToQt(model_.btnAdd.name));

  // editTextChanged also fires when the program sets the text, so it needs the guard. Without it,
  // clearing the list in Sync would empty the model's category before Sync has read it.
  connect(cmbCategory_, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (!syncing_) model_.cmbCategory.caption = ToStd(text);
  });
  // textEdited fires for the user's edits but not for setText, so the two line edits need no
  // guard.
  connect(txtName_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.txtName.caption = ToStd(text); });
  connect(txtAddress_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.txtAddress.caption = ToStd(text); });
  connect(txtDescription_, &QPlainTextEdit::textChanged, this, [this] {
    if (!syncing_) model_.txtDescription.caption = ToStd(txtDescription_->toPlainText());
  });
  connect(txtAddress_, &FocusLineEdit::focusEntered, this, [this] {
    model_.txtAddress_GotFocus();
    txtAddress_->deselect();
    txtAddress_->setCursorPosition(model_.addressCaret);
  });
  connect(chkMore_, &QCheckBox::toggled, this, [this](bool checked) {
    if (!syncing_) model_.chkMoreValue = checked;
  });
  connect(btnAdd_, &QPushButton::clicked, this, &AddBookmarkDialog::AddClicked);

  Sync();
}

// The result is not needed here: AfterEvent reads the outcome from the model's loaded flag, which
// stays true after a refusal or with "add another" ticked.
void AddBookmarkDialog::AddClicked() {
  model_.btnAdd_Click();
  AfterEvent();
}

void AddBookmarkDialog::AfterEvent() {
  if (onChange_) onChange_();
  Sync();
  if (!model_.loaded) done(QDialog::Accepted);
}

// Unloads the model if it still is loaded, so the next Touch starts it afresh; the owner is told
// before the dialog closes.
void AddBookmarkDialog::reject() {
  if (model_.loaded) model_.Form_Unload();
  if (onChange_) onChange_();
  QDialog::reject();
}

void AddBookmarkDialog::Sync() {
  syncing_ = true;
  const QString caption = ToQt(model_.Caption);
  if (windowTitle() != caption) setWindowTitle(caption);

  for (auto [label, control] : {std::pair{lblCategory_, &model_.lblCategory},
                                {lblName_, &model_.lblName},
                                {lblAddress_, &model_.lblAddress},
                                {lblDescription_, &model_.lblDescription},
                                {lblAdditionDate_, &model_.lblAdditionDate},
                                {lblClick_, &model_.lblClick}}) {
    MirrorLabel(*label, *control, scale_);
  }

  QStringList list;
  for (const auto& category : model_.cmbCategoryList) list << ToQt(category);
  QStringList shown;
  for (int i = 0; i < cmbCategory_->count(); ++i) shown << cmbCategory_->itemText(i);
  // The list is refilled only when it differs. Filling an empty combo box selects its first item
  // and puts that in the edit field, so the model's category has to be set after this.
  if (shown != list) {
    cmbCategory_->clear();
    cmbCategory_->addItems(list);
  }
  const QString category = ToQt(model_.cmbCategory.caption);
  if (cmbCategory_->currentText() != category) cmbCategory_->setEditText(category);
  MirrorPlace(*cmbCategory_, model_.cmbCategory, scale_);

  MirrorText(*txtName_, model_.txtName.caption);
  MirrorPlace(*txtName_, model_.txtName, scale_);
  MirrorText(*txtAddress_, model_.txtAddress.caption);
  MirrorPlace(*txtAddress_, model_.txtAddress, scale_);
  MirrorText(*txtDescription_, model_.txtDescription.caption);
  MirrorPlace(*txtDescription_, model_.txtDescription, scale_);
  MirrorText(*txtAdditionDate_, model_.txtAdditionDate.caption);
  txtAdditionDate_->setReadOnly(model_.txtAdditionDate.locked);
  MirrorPlace(*txtAdditionDate_, model_.txtAdditionDate, scale_);

  chkMore_->setText(ToQt(model_.chkMore.caption));
  // setChecked emits toggled when the state changes, which the guard keeps from being written
  // back.
  chkMore_->setChecked(model_.chkMoreValue);
  MirrorCheckBox(*chkMore_, model_.chkMore, scale_);
  MirrorButton(*btnAdd_, model_.btnAdd, scale_);
  syncing_ = false;

  if (!model_.focusRequest.empty()) {
    // The request is a control's name, and the widgets got those same names as object names in the
    // constructor. It is cleared even if no widget matches, so a later Sync does not move the
    // focus again.
    if (auto* target = findChild<QWidget*>(ToQt(model_.focusRequest))) target->setFocus(Qt::OtherFocusReason);
    model_.focusRequest.clear();
  }
}

}  // namespace linkshelf
