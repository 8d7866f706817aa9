/*
 * Lists browser profiles with tick boxes and lets the model decide what a tick or a button does.
 * The list items are created once, in the order of the model's rows, and that shared index is the
 * only link between the two. A tick goes to the model, then Sync writes the model's ticks,
 * captions and button state back, so the model has the last word. The dialog ends as accepted once
 * the model reports itself closed after an import.
 */
#include "ui/ImportBrowserDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "ui/ViewSupport.h"

namespace linkshelf {

ImportBrowserDialog::ImportBrowserDialog(frmImportBrowser& model, QWidget* parent)
    : QDialog(parent), model_(model), scale_(*this) {
  setObjectName(ToQt(std::string(model_.FormName())));
  setFont(FormFont());
  resize(scale_.Size(model_.size.width, model_.size.height));

  lblIntro_ = new QLabel(this);
  lblIntro_->setObjectName(ToQt(model_.lblIntro.name));
  lblIntro_->setWordWrap(true);
  lstProfiles_ = new QTreeWidget(this);
  lstProfiles_->setObjectName(ToQt(model_.lstProfiles.name));
  lstProfiles_->setHeaderLabels({"Browser", "Profile", "Bookmarks"});
  lstProfiles_->setRootIsDecorated(false);
  lstProfiles_->setUniformRowHeights(true);
  lstProfiles_->header()->setStretchLastSection(true);
  for (const BrowserProfileRow& row : model_.rows) {
    auto* item = new QTreeWidgetItem(lstProfiles_);
    item->setText(0, ToQt(row.profile.browser));
    item->setText(1, ToQt(row.profile.profile));
    item->setToolTip(1, ToQt(row.profile.bookmarks.string()));
    item->setText(2, ToQt(row.CountText()));
    // The tooltip repeats the text because the column may be too narrow to show all of it.
    item->setToolTip(2, ToQt(row.CountText()));
  }
  btnImport_ = new QPushButton(this);
  btnImport_->setObjectName(ToQt(model_.btnImport.name));
  btnImport_->setDefault(true);
  btnCancel_ = new QPushButton(this);
  btnCancel_->setObjectName(ToQt(model_.btnCancel.name));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnImport_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblIntro_);
  layout->addWidget(lstProfiles_, 1);
  layout->addLayout(buttons);

  connect(lstProfiles_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // Sync changes flags and check states, which emits this same signal; without the check each
    // tick would lead back into Sync.
    if (syncing_ || column != 0) return;
    // The item's position serves as the index into model_.rows, so the list must not be sorted or
    // have items removed.
    model_.lstProfiles_Tick(static_cast<std::size_t>(lstProfiles_->indexOfTopLevelItem(item)),
                            item->checkState(0) == Qt::Checked);
    Sync();
  });
  connect(btnImport_, &QPushButton::clicked, this, [this] {
    model_.btnImport_Click();
    Sync();
    // If the model stays open after the click, so does the dialog, with its refreshed state.
    // Ending through done() bypasses reject, so the model's cancel handler does not run after an
    // import.
    if (model_.closed) done(QDialog::Accepted);
  });
  connect(btnCancel_, &QPushButton::clicked, this, &ImportBrowserDialog::reject);
  Sync();
  // After the tick boxes are in, which take room in the first column.
  lstProfiles_->resizeColumnToContents(0);
  lstProfiles_->resizeColumnToContents(1);
}

// The Cancel button, the Escape key and the window's close button all arrive here, so the model
// hears of each. The check keeps a model that is already closed from being cancelled as well.
void ImportBrowserDialog::reject() {
  if (!model_.closed) model_.btnCancel_Click();
  QDialog::reject();
}

void ImportBrowserDialog::Sync() {
  syncing_ = true;
  if (windowTitle() != ToQt(model_.Caption)) setWindowTitle(ToQt(model_.Caption));
  lblIntro_->setText(ToQt(model_.lblIntro.caption));
  for (std::size_t i = 0; i < model_.rows.size(); ++i) {
    QTreeWidgetItem* item = lstProfiles_->topLevelItem(static_cast<int>(i));
    if (item == nullptr) continue;
    const BrowserProfileRow& row = model_.rows[i];
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A row whose read is not ok still gets a box from setCheckState below, but the user cannot
    // change it.
    if (row.read.ok) flags |= Qt::ItemIsUserCheckable;
    item->setFlags(flags);
    item->setCheckState(0, row.ticked ? Qt::Checked : Qt::Unchecked);
  }
  btnImport_->setText(ToQt(model_.btnImport.caption));
  btnImport_->setEnabled(model_.btnImport.enabled);
  btnCancel_->setText(ToQt(model_.btnCancel.caption));
  syncing_ = false;
}

}  // namespace linkshelf
