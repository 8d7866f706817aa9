/*
 * Shows groups of bookmarks that share an address as a two-level tree and passes selections,
 * activations and button clicks on to the model it holds by reference, which must outlive the
 * dialog. Each row carries its position in the model's groups, so a handler can name a bookmark
 * without searching. After a selection change or a delete, Sync copies the model's state back into
 * the widgets, and it refills the tree only when the model's generation differs from the one last
 * shown. The syncing_ flag keeps changes made by Sync from being taken for the user's.
 */
#include "ui/FindDuplicatesDialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "ui/ViewSupport.h"

namespace linkshelf {

namespace {
// Indexes into model_.groups and into that group's entries. They match the model only for the
// generation last shown, so a change to the groups has to come with a new generation.
constexpr int kGroupRole = Qt::UserRole;
constexpr int kEntryRole = Qt::UserRole + 1;
// The entries are views into the file's text.
QString FromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

FindDuplicatesDialog::FindDuplicatesDialog(frmFindDuplicates& model, QWidget* parent)
    : QDialog(parent), model_(model), scale_(*this) {
  setObjectName(ToQt(std::string(model_.FormName())));
  setFont(FormFont());
  resize(scale_.Size(model_.size.width, model_.size.height));

  lblSummary_ = new QLabel(this);
  lblSummary_->setObjectName(ToQt(model_.lblSummary.name));
  lblSummary_->setWordWrap(true);
  lstDuplicates_ = new QTreeWidget(this);
  lstDuplicates_->setObjectName(ToQt(model_.lstDuplicates.name));
  lstDuplicates_->setHeaderLabels({"Address", "Category", "Name", "Added", "Last visit"});
  lstDuplicates_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstDuplicates_->setUniformRowHeights(true);
  btnDelete_ = new QPushButton(this);
  btnDelete_->setObjectName(ToQt(model_.btnDelete.name));
  btnClose_ = new QPushButton(this);
  btnClose_->setObjectName(ToQt(model_.btnClose.name));
  btnClose_->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnDelete_);
  buttons->addWidget(btnClose_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblSummary_);
  layout->addWidget(lstDuplicates_, 1);
  layout->addLayout(buttons);

  connect(lstDuplicates_, &QTreeWidget::itemSelectionChanged, this, [this] {
    // Clearing the tree in Rebuild can drop the selection and emit this signal. Without the check
    // the model would be told of a selection the user never made, and Sync would be entered again.
    if (syncing_) return;
    std::vector<std::pair<std::size_t, std::size_t>> rows;
    for (QTreeWidgetItem* item : lstDuplicates_->selectedItems()) {
      const QVariant entry = item->data(0, kEntryRole);
      if (entry.isValid()) rows.emplace_back(item->data(0, kGroupRole).toULongLong(), entry.toULongLong());
    }
    model_.lstDuplicates_SelectionChanged(rows);
    Sync();
  });
  connect(lstDuplicates_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) {
    const QVariant entry = item->data(0, kEntryRole);
    // A branch can still be activated though it cannot be selected. It has no kEntryRole data, so
    // the invalid QVariant filters it out here.
    if (entry.isValid()) model_.lstDuplicates_Open(item->data(0, kGroupRole).toULongLong(), entry.toULongLong());
  });
  connect(btnDelete_, &QPushButton::clicked, this, [this] {
    model_.btnDelete_Click();
    Sync();
  });
  connect(btnClose_, &QPushButton::clicked, this, [this] {
    model_.btnClose_Click();
    accept();
  });
  // shownGeneration_ starts at -1, so this first call fills the tree for a model whose generation
  // counts from 0 up.
  Sync();
}

void FindDuplicatesDialog::Rebuild() {
  lstDuplicates_->clear();
  for (std::size_t g = 0; g < model_.groups.size(); ++g) {
    const DuplicateGroup& group = model_.groups[g];
    auto* branch = new QTreeWidgetItem(lstDuplicates_);
    branch->setText(0, FromView(group.address));
    branch->setText(1, QString::number(group.entries.size()) + " bookmarks");
    branch->setFlags(Qt::ItemIsEnabled);
    for (std::size_t e = 0; e < group.entries.size(); ++e) {
      const RecordView r = group.entries[e].Fields();
      auto* row = new QTreeWidgetItem(branch);
      row->setText(0, FromView(r.address));
      row->setText(1, FromView(r.category));
      row->setText(2, FromView(r.name));
      row->setText(3, FromView(r.addDate));
      row->setText(4, FromView(r.lastVisit));
      row->setData(0, kGroupRole, QVariant::fromValue<qulonglong>(g));
      row->setData(0, kEntryRole, QVariant::fromValue<qulonglong>(e));
    }
  }
  lstDuplicates_->expandAll();
  for (int column = 0; column < lstDuplicates_->columnCount(); ++column) lstDuplicates_->resizeColumnToContents(column);
  // The address leads, but a very long one must not push the other columns out of sight.
  // (The window's own width: the list is not laid out yet when it is first filled.)
  const int widest = std::max(lstDuplicates_->viewport()->width(), scale_.X(model_.size.width)) * 2 / 5;
  // With the larger of the two widths at 800 pixels the limit is 800 * 2 / 5 = 320: a 500 pixel
  // column is cut to 320, a 200 pixel one keeps its width.
  if (lstDuplicates_->columnWidth(0) > widest) lstDuplicates_->setColumnWidth(0, widest);
  // Noting the generation lets later calls to Sync leave the tree alone, which keeps the user's
  // selection and scroll position.
  shownGeneration_ = model_.generation;
}

void FindDuplicatesDialog::Sync() {
  syncing_ = true;
  if (windowTitle() != ToQt(model_.Caption)) setWindowTitle(ToQt(model_.Caption));
  if (shownGeneration_ != model_.generation) Rebuild();
  lblSummary_->setText(ToQt(model_.lblSummary.caption));
  btnDelete_->setText(ToQt(model_.btnDelete.caption));
  btnDelete_->setEnabled(model_.btnDelete.enabled);
  btnClose_->setText(ToQt(model_.btnClose.caption));
  syncing_ = false;
}

}  // namespace linkshelf
