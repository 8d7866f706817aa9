/*
 * Wires the widgets of the directory chooser to a frmChngDirectory that holds all the state. The
 * lambdas set up in the constructor pass user events to the model's handlers; most then call
 * AfterEvent, which runs Sync to copy the model back into the widgets and ends the dialog once the
 * model's closed flag is set. Typing in the path box and moving through the list only write to the
 * model and cause no refresh. While Sync runs, syncing_ is set, so that row changes it causes
 * itself are not taken for the user's.
 */
#include "ui/ChangeDirectoryDialog.h"

#include <QStyle>
#include <QStyledItemDelegate>

#include "ui/ViewSupport.h"
#include "ui/widgets/StaysUnminimised.h"

namespace linkshelf {

namespace {

// Data that Sync stores with each list item: the depth feeds IndentDelegate, and the path is what
// Sync compares to decide whether the list must be rebuilt.
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kPathRole = Qt::UserRole + 2;

// Indents each entry by its depth, so the parents read as a path from the root.
class IndentDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem indented(option);
    indented.rect.adjust(Indent(option, index), 0, 0, 0);
    QStyledItemDelegate::paint(painter, indented, index);
  }
  // Widened by the same indent paint uses; without it the list would reckon deep entries too
  // narrow and cut their labels short.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += Indent(option, index);
    return size;
  }

 private:
  // Half a font height per level: at a height of 16 pixels, depth 3 gives 3 * 16 / 2 = 24 pixels.
  // An item without the depth data counts as depth 0.
  static int Indent(const QStyleOptionViewItem& option, const QModelIndex& index) {
    return index.data(kDepthRole).toInt() * option.fontMetrics.height() / 2;
  }
};

}  // namespace

ChangeDirectoryDialog::ChangeDirectoryDialog(frmChngDirectory& model, QWidget* parent)
    : QDialog(parent), model_(model), scale_(*this) {
  setObjectName("frmChngDirectory");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  installEventFilter(new StaysUnminimised(this));
  setFont(FormFont());
  setFixedSize(scale_.Size(model_.size.width, model_.size.height));

  Drive1_ = new QComboBox(this);
  Drive1_->setObjectName(ToQt(model_.Drive1.name));
  txtPath_ = new QLineEdit(this);
  txtPath_->setObjectName(ToQt(model_.txtPath.name));
  Dir1_ = new QListWidget(this);
  Dir1_->setObjectName(ToQt(model_.Dir1.name));
  Dir1_->setItemDelegate(new IndentDelegate(Dir1_));
  Dir1_->setSelectionMode(QAbstractItemView::SingleSelection);
  cmdNewFolder_ = new QPushButton(this);
  cmdNewFolder_->setObjectName(ToQt(model_.cmdNewFolder.name));
  // Enter in the path box opens the path rather than pressing a button.
  cmdNewFolder_->setAutoDefault(false);
  cmdOk_ = new QPushButton(this);
  cmdOk_->setObjectName(ToQt(model_.cmdOk.name));
  cmdOk_->setAutoDefault(false);
  cmdCancel_ = new QPushButton(this);
  cmdCancel_->setObjectName(ToQt(model_.cmdCancel.name));
  cmdCancel_->setAutoDefault(false);

  // QComboBox::activated comes only from a user's choice, so the setCurrentIndex in Sync does not
  // lead back here.
  connect(Drive1_, &QComboBox::activated, this, [this](int index) {
    model_.Drive1_Change(index);
    AfterEvent();
  });
  connect(txtPath_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.txtPath_Change(ToStd(text)); });
  connect(txtPath_, &QLineEdit::returnPressed, this, [this] {
    // 13 is the character code of carriage return, the form in which the model's handler is told
    // of Enter.
    model_.txtPath_KeyPress(13);
    AfterEvent();
  });
  connect(cmdNewFolder_, &QPushButton::clicked, this, [this] {
    model_.cmdNewFolder_Click();
    AfterEvent();
  });
  // This signal also fires for changes made in code. Clearing the list in Sync would otherwise
  // overwrite the model's dirIndex before Sync has read it to restore the row.
  connect(Dir1_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!syncing_) model_.dirIndex = row;
  });
  connect(Dir1_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    model_.Dir1_DblClick(Dir1_->row(item));
    AfterEvent();
  });
  connect(cmdOk_, &QPushButton::clicked, this, [this] {
    model_.cmdOk_Click();
    AfterEvent();
  });
  connect(cmdCancel_, &QPushButton::clicked, this, [this] {
    model_.cmdCancel_Click();
    AfterEvent();
  });

  Sync();
}

// The dialog ends with Accepted whichever handler closed the model, Cancel's included, so the
// result code does not tell OK from Cancel.
void ChangeDirectoryDialog::AfterEvent() {
  Sync();
  if (model_.closed) done(QDialog::Accepted);
}

// Esc and the close box arrive here without passing through a model handler, so the model is
// unloaded first, unless it has already ended.
void ChangeDirectoryDialog::reject() {
  if (!model_.closed) model_.Form_Unload();
  QDialog::reject();
}

void ChangeDirectoryDialog::Sync() {
  syncing_ = true;
  const QString caption = ToQt(model_.Caption);
  if (windowTitle() != caption) setWindowTitle(caption);

  QStringList drives;
  for (const auto& drive : model_.drives) drives << ToQt(drive);
  QStringList shown;
  for (int i = 0; i < Drive1_->count(); ++i) shown << Drive1_->itemText(i);
  // Refilled only when the texts differ. Refilling moves the box's current index, which is why the
  // model's index is applied after this step.
  if (shown != drives) {
    Drive1_->clear();
    Drive1_->addItems(drives);
  }
  if (Drive1_->currentIndex() != model_.driveIndex) Drive1_->setCurrentIndex(model_.driveIndex);
  MirrorPlace(*Drive1_, model_.Drive1, scale_);
  MirrorText(*txtPath_, model_.txtPath.caption);
  MirrorPlace(*txtPath_, model_.txtPath, scale_);

  // Entries count as the same when number and paths agree in order; the labels, icons and depths
  // are not compared. The loop stops at the first difference, and the count check keeps its index
  // within dirEntries.
  bool same = Dir1_->count() == static_cast<int>(model_.dirEntries.size());
  for (int i = 0; same && i < Dir1_->count(); ++i) {
    same = Dir1_->item(i)->data(kPathRole).toString() == ToQt(model_.dirEntries[static_cast<std::size_t>(i)].path);
  }
  if (!same) {
    Dir1_->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    for (const auto& entry : model_.dirEntries) {
      auto* item = new QListWidgetItem(entry.open ? open : closed, ToQt(entry.label), Dir1_);
      item->setData(kDepthRole, entry.depth);
      item->setData(kPathRole, ToQt(entry.path));
      item->setToolTip(ToQt(entry.path));
    }
  }
  // Must follow the rebuild, which loses the current row. A dirIndex of -1 leaves no current item,
  // hence the null check before scrolling.
  if (Dir1_->currentRow() != model_.dirIndex) Dir1_->setCurrentRow(model_.dirIndex);
  if (Dir1_->currentItem()) Dir1_->scrollToItem(Dir1_->currentItem());
  MirrorPlace(*Dir1_, model_.Dir1, scale_);

  MirrorButton(*cmdNewFolder_, model_.cmdNewFolder, scale_);
  MirrorButton(*cmdOk_, model_.cmdOk, scale_);
  MirrorButton(*cmdCancel_, model_.cmdCancel, scale_);
  syncing_ = false;
}

}  // namespace linkshelf
