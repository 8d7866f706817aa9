/*
 * Shows a link check as a sortable table with a scope box, clickable outcome counts and buttons.
 * CheckedLinksModel reads its cells straight from the form's rows and keeps no copy, so it has to
 * be told through Reset or RowChanged when they change. A sort proxy stands between it and the
 * tree view, and row numbers are mapped back through the proxy before they reach the form. Sync
 * copies the form's state into the widgets, both after user events and on the ticks of a timer
 * that runs along with the check; syncing_ keeps its own changes from being handed back to the
 * form.
 */
#include "ui/CheckLinksDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QVBoxLayout>

#include "ui/ViewSupport.h"

namespace linkshelf {

namespace {
// While a check runs, the view looks at the form about ten times a second.
constexpr int kPollMs = 100;
}  // namespace

CheckedLinksModel::CheckedLinksModel(const frmCheckLinks& form, QObject* parent)
    : QAbstractTableModel(parent), form_(form) {}

// A valid parent means a cell, and the cells of a flat table have no children; the same holds for
// the columns.
int CheckedLinksModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(form_.rows.size());
}

int CheckedLinksModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant CheckedLinksModel::data(const QModelIndex& index, int role) const {
  // The rows belong to the form and may have become fewer since the last Reset, so an index the
  // view still holds can lie past their end.
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= form_.rows.size()) return {};
  if (role != Qt::DisplayRole && role != kSortRole && role != Qt::ToolTipRole) return {};
  const CheckedLink& row = form_.rows[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case Outcome:
      // Outcomes sort by status number, not by caption. Rows still being checked get -1 and so
      // come before the finished ones in ascending order. The other columns sort by the text they
      // show.
      if (role == kSortRole) return row.outcome ? static_cast<int>(row.outcome->status) : -1;
      return row.outcome ? ToQt(std::string(StatusCaption(row.outcome->status))) : QStringLiteral("Checking...");
    case Detail: return row.outcome ? ToQt(row.outcome->detail) : QString();
    case Category: return ToQt(row.record.category);
    case Name: return ToQt(row.record.name);
    case Address: return ToQt(row.record.address);
    case FinalAddress: return row.outcome ? ToQt(row.outcome->finalAddress) : QString();
    case Mended: return ToQt(row.mended);
    default: return {};
  }
}

QVariant CheckedLinksModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // In the order of the Column enum, with one header for each column before ColumnCount; a new
  // column needs an entry here, in data and in the dialog's widths.
  static const char* const kHeaders[] = {"Outcome", "Detail", "Category", "Name", "Address", "Final address", "Mended"};
  return section >= 0 && section < ColumnCount ? QString::fromLatin1(kHeaders[section]) : QVariant();
}

// The form has already replaced its rows by now, so nothing happens between the two calls. They
// make the proxy and the view drop what they knew and read everything anew, which also loses the
// selection until Sync restores it.
void CheckedLinksModel::Reset() {
  beginResetModel();
  endResetModel();
}

// Reports the whole row, since an outcome fills several columns at once. The row is the form's
// number, not the place it has in the sorted view.
void CheckedLinksModel::RowChanged(std::size_t row) {
  const int r = static_cast<int>(row);
  emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
}

CheckLinksDialog::CheckLinksDialog(frmCheckLinks& model, QWidget* parent)
    : QDialog(parent), model_(model), scale_(*this) {
  setObjectName(ToQt(std::string(model_.FormName())));
  setFont(FormFont());
  setSizeGripEnabled(true);
  resize(scale_.Size(model_.size.width, model_.size.height));

  lblScope_ = new QLabel(ToQt(model_.lblScope.caption), this);
  lblScope_->setObjectName(ToQt(model_.lblScope.name));
  cboScope_ = new QComboBox(this);
  cboScope_->setObjectName(ToQt(model_.cboScope.name));
  for (const std::string& scope : model_.scopes) cboScope_->addItem(ToQt(scope));
  lblScope_->setBuddy(cboScope_);
  lblProgress_ = new QLabel(this);
  lblProgress_->setObjectName(ToQt(model_.lblProgress.name));
  lblCounts_ = new QLabel(this);
  lblCounts_->setObjectName(ToQt(model_.lblCounts.name));
  lblCounts_->setWordWrap(true);
  lblCounts_->setTextFormat(Qt::RichText);
  lblCounts_->setToolTip(QStringLiteral("Click an outcome to select its bookmarks."));

  rows_ = new CheckedLinksModel(model_, this);
  sorted_ = new QSortFilterProxyModel(this);
  sorted_->setSourceModel(rows_);
  sorted_->setSortRole(CheckedLinksModel::kSortRole);
  // With a sort column chosen, a row moves to its new place as soon as RowChanged reports its
  // outcome.
  sorted_->setDynamicSortFilter(true);
  lstLinks_ = new QTreeView(this);
  lstLinks_->setObjectName(ToQt(model_.lstLinks.name));
  lstLinks_->setModel(sorted_);
  lstLinks_->setRootIsDecorated(false);
  lstLinks_->setUniformRowHeights(true);
  lstLinks_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstLinks_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstLinks_->setSortingEnabled(true);
  // Enabling sorting sorts at once by the header's current column; -1 goes back to the form's own
  // order until the user clicks a header.
  lstLinks_->sortByColumn(-1, Qt::AscendingOrder);
  lstLinks_->header()->setSectionsMovable(false);
  const int widths[] = {150, 150, 110, 170, 260, 260, 110};
  for (int column = 0; column < CheckedLinksModel::ColumnCount; ++column)
    lstLinks_->header()->resizeSection(column, widths[column]);

  auto makeButton = [this](const Control& c) {
    auto* b = new QPushButton(ToQt(c.caption), this);
    b->setObjectName(ToQt(c.name));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the list would
    // then press one of them.
    b->setAutoDefault(false);
    return b;
  };
  btnUpdate_ = makeButton(model_.btnUpdate);
  btnDelete_ = makeButton(model_.btnDelete);
  btnOpen_ = makeButton(model_.btnOpen);
  btnCancel_ = makeButton(model_.btnCancel);
  btnClose_ = makeButton(model_.btnClose);

  auto* top = new QHBoxLayout;
  top->addWidget(lblScope_);
  top->addWidget(cboScope_, 1);
  top->addWidget(lblProgress_, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnUpdate_);
  buttons->addWidget(btnDelete_);
  buttons->addWidget(btnOpen_);
  buttons->addStretch();
  buttons->addWidget(btnCancel_);
  buttons->addWidget(btnClose_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(lblCounts_);
  layout->addWidget(lstLinks_, 1);
  layout->addLayout(buttons);

  connect(cboScope_, &QComboBox::activated, this, [this](int index) {
    if (syncing_ || index < 0) return;
    model_.cboScope_Click(static_cast<std::size_t>(index));
    Sync();
  });
  // The link is the status number that Sync wrote into the href: "2" selects the outcome with
  // value 2. Anything that is not a number from 0 to kLinkStatusCount - 1 is dropped before the
  // cast to the enum.
  connect(lblCounts_, &QLabel::linkActivated, this, [this](const QString& link) {
    bool ok = false;
    const int status = link.toInt(&ok);
    if (!ok || status < 0 || status >= static_cast<int>(kLinkStatusCount)) return;
    model_.SelectOutcome(static_cast<LinkStatus>(status));
    Sync();
  });
  // Connected after setModel, because setModel gives the view a new selection model. Sync selects
  // rows too, and without the guard each Sync would start another.
  connect(lstLinks_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (syncing_) return;
    SelectionToModel();
    Sync();
  });
  connect(lstLinks_, &QTreeView::activated, this, [this](const QModelIndex& index) {
    // After sorting, the view's first row may be the form's row 7; the form knows only its own
    // numbers.
    model_.lstLinks_DblClick(static_cast<std::size_t>(sorted_->mapToSource(index).row()));
  });
  connect(btnUpdate_, &QPushButton::clicked, this, [this] {
    model_.btnUpdate_Click();
    Sync();
  });
  connect(btnDelete_, &QPushButton::clicked, this, [this] {
    model_.btnDelete_Click();
    Sync();
  });
  connect(btnOpen_, &QPushButton::clicked, this, [this] { model_.btnOpen_Click(); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] {
    model_.btnCancel_Click();
    Sync();
  });
  connect(btnClose_, &QPushButton::clicked, this, [this] { close(); });
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, [this] { Sync(); });
  poll_.start();
  Sync();
}

// Goes through close so that Esc reaches closeEvent, which stops the timer and tells the form.
// That override does not call the base version, which would call reject again.
void CheckLinksDialog::reject() { close(); }

void CheckLinksDialog::closeEvent(QCloseEvent* event) {
  // The close box, Esc and Close: the check stops with the window, and
  // nothing of this view looks at the model again.
  poll_.stop();
  model_.btnClose_Click();
  event->accept();
}

// Gives one form row number for each selected row, and an empty list when nothing is selected.
void CheckLinksDialog::SelectionToModel() {
  std::vector<std::size_t> selection;
  for (const QModelIndex& index : lstLinks_->selectionModel()->selectedRows())
    selection.push_back(static_cast<std::size_t>(sorted_->mapToSource(index).row()));
  model_.lstLinks_SelectionChanged(selection);
}

void CheckLinksDialog::Sync() {
  syncing_ = true;
  if (windowTitle() != ToQt(model_.Caption)) setWindowTitle(ToQt(model_.Caption));
  if (cboScope_->currentIndex() != static_cast<int>(model_.scope))
    cboScope_->setCurrentIndex(static_cast<int>(model_.scope));
  // A new generation means the rows were replaced as a whole. Reset shows them all, and
  // shownChanges_ starts again at 0 because it counts into changedRows, which is then read from
  // its beginning.
  if (shownGeneration_ != model_.generation) {
    rows_->Reset();
    shownGeneration_ = model_.generation;
    shownChanges_ = 0;
  }
  // Only entries added since the last Sync are reported: with 12 shown and 15 in the list, those
  // at 12, 13 and 14. This relies on changedRows only growing within a generation.
  for (; shownChanges_ < model_.changedRows.size(); ++shownChanges_)
    rows_->RowChanged(model_.changedRows[shownChanges_]);
  // The model's selection shown, as SelectOutcome and the mends leave it.
  QItemSelection selection;
  // Done after the changes above, since they can re-sort the proxy and move rows. Each row gets
  // its own range because neighbours in the form need not be neighbours in the view.
  for (std::size_t i = 0; i < model_.rows.size(); ++i) {
    if (!model_.rows[i].selected) continue;
    const QModelIndex first = sorted_->mapFromSource(rows_->index(static_cast<int>(i), 0));
    const QModelIndex last =
        sorted_->mapFromSource(rows_->index(static_cast<int>(i), CheckedLinksModel::ColumnCount - 1));
    selection.select(first, last);
  }
  lstLinks_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  lblProgress_->setText(ToQt(model_.lblProgress.caption));
  QString counts;
  for (const auto& [status, caption] : model_.CountCaptions()) {
    if (!counts.isEmpty()) counts += QStringLiteral(" &nbsp; ");
    // The label shows rich text, so the caption is escaped to keep characters such as < or & from
    // being read as markup.
    counts += QStringLiteral("<a href=\"%1\">%2</a>").arg(static_cast<int>(status)).arg(ToQt(caption).toHtmlEscaped());
  }
  lblCounts_->setText(counts);
  btnUpdate_->setEnabled(model_.btnUpdate.enabled);
  btnDelete_->setEnabled(model_.btnDelete.enabled);
  btnOpen_->setEnabled(model_.btnOpen.enabled);
  btnCancel_->setEnabled(model_.btnCancel.enabled);
  // The rows and counts were copied above, so the last outcomes are on screen before the timer
  // stops. A handler that sets the form running again gets the timer back through the Sync that
  // follows it.
  if (!model_.running && poll_.isActive()) poll_.stop();
  if (model_.running && !poll_.isActive()) poll_.start();
  syncing_ = false;
}

}  // namespace linkshelf
