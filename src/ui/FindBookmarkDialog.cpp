/*
 * Shows the search window, with its text box, button and result list, as a mirror of a
 * frmFindBookmark that holds the state. Typing starts a pause timer; when it runs out,
 * StartTypedSearch searches on another thread, and the result returns as a queued call to
 * TypedSearchFinished, which hands it to the form on the window's thread. The button and Enter
 * call the form's handlers directly. Sync then copies the form into the widgets and refreshes the
 * list only when the form's listVersion has changed.
 */
#include "ui/FindBookmarkDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaObject>
#include <QResizeEvent>

#include <chrono>
#include <memory>

#include "ui/ViewSupport.h"

namespace linkshelf {

namespace {
// Takes the length from the view, which need not end in a null character.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

FindEntriesModel::FindEntriesModel(const frmFindBookmark& form, QObject* parent)
    : QAbstractTableModel(parent), form_(form) {}

int FindEntriesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(form_.entries.size());
}

int FindEntriesModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(form_.columns.size());
}

QVariant FindEntriesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= form_.entries.size()) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const FindEntry& entry = form_.entries[static_cast<std::size_t>(index.row())];
  // The column order is fixed here, while the number of columns and their captions come from the
  // form, so the two must agree. A column past the fourth would show empty cells.
  switch (index.column()) {
    case 0: return Text(entry.name());
    case 1: return Text(entry.address());
    case 2: return Text(entry.category());
    case 3: return Text(entry.lastVisit());
    default: return {};
  }
}

QVariant FindEntriesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || static_cast<std::size_t>(section) >= form_.columns.size()) return {};
  return ToQt(form_.columns[static_cast<std::size_t>(section)].caption);
}

void FindEntriesModel::Refresh() {
  beginResetModel();
  endResetModel();
}

FindBookmarkDialog::FindBookmarkDialog(frmFindBookmark& model, QWidget* parent)
    : QDialog(parent, Qt::Window), model_(model), scale_(*this) {
  setObjectName("frmFindBookmark");
  setFont(FormFont());

  txtSrchString_ = new QLineEdit(this);
  txtSrchString_->setObjectName(ToQt(model_.txtSrchString.name));
  txtSrchString_->installEventFilter(this);
  cmdSearch_ = new QPushButton(this);
  cmdSearch_->setObjectName(ToQt(model_.cmdSearch.name));
  // Enter in the text box searches through its own key handler; a default
  // button would search a second time.
  cmdSearch_->setAutoDefault(false);
  lstBookmarks_ = new QTreeView(this);
  lstBookmarks_->setObjectName(ToQt(model_.lstBookmarks.name));
  lstBookmarks_->setRootIsDecorated(false);
  lstBookmarks_->setItemsExpandable(false);
  lstBookmarks_->setUniformRowHeights(true);
  lstBookmarks_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstBookmarks_->setSelectionMode(QAbstractItemView::SingleSelection);
  lstBookmarks_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstBookmarks_->setTextElideMode(Qt::ElideRight);
  lstBookmarks_->header()->setStretchLastSection(false);
  // The columns share the list's width, whatever the window's size.
  lstBookmarks_->header()->setSectionResizeMode(QHeaderView::Stretch);
  entries_ = new FindEntriesModel(model_, this);
  lstBookmarks_->setModel(entries_);

  typingPause_ = new QTimer(this);
  typingPause_->setSingleShot(true);
  typingPause_->setInterval(frmFindBookmark::kTypingPauseMs);
  connect(typingPause_, &QTimer::timeout, this, &FindBookmarkDialog::StartTypedSearch);
  // textChanged also fires when Sync sets the text, and the guard keeps that from starting a
  // search. Starting a running timer begins its interval anew, so the search waits until typing
  // has rested for kTypingPauseMs.
  connect(txtSrchString_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (syncing_) return;
    model_.txtSrchString.caption = ToStd(text);
    model_.txtSrchString_Change();
    typingPause_->start();
  });
  connect(cmdSearch_, &QPushButton::clicked, this, [this] {
    model_.cmdSearch_Click();
    AfterEvent();
  });
  connect(lstBookmarks_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    // No sort proxy is used here, so the view's row is the form's entry number as it stands.
    model_.lstBookmarks_ItemClick(static_cast<std::size_t>(index.row()));
    AfterEvent();
  });

  // The list already reads the form's present entries, so the first Sync need not refresh it.
  shownVersion_ = model_.listVersion;
  resize(scale_.Size(model_.size.width, model_.size.height));
  Sync();
}

FindBookmarkDialog::~FindBookmarkDialog() {
  // The future is valid only once a search has been started. A result still queued when the window
  // goes is discarded by Qt along with it.
  if (typedSearch_.valid()) typedSearch_.wait();
}

void FindBookmarkDialog::StartTypedSearch() {
  using namespace std::chrono_literals;
  // A wait of zero only asks whether the last search has finished. Assigning over the future of an
  // unfinished std::async would block the window until that search ended.
  if (typedSearch_.valid() && typedSearch_.wait_for(0s) != std::future_status::ready) {
    searchAgain_ = true;
    return;
  }
  searchAgain_ = false;
  // The job holds copies of the text and the path: nothing of the form is
  // shared with the thread. The result is handed back through the window's
  // event queue, which the destructor's wait keeps from outliving it.
  typedSearch_ = std::async(std::launch::async, [this, job = model_.TypedSearchJob()] {
    // Run works on the other thread. The shared pointer lets the queued call move the result out,
    // which it could not do with a result captured by value in a lambda that is not mutable.
    auto result = std::make_shared<FileSearchResult>(job.Run());
    QMetaObject::invokeMethod(
        this, [this, job, result] { TypedSearchFinished(job, std::move(*result)); }, Qt::QueuedConnection);
  });
}

void FindBookmarkDialog::TypedSearchFinished(const frmFindBookmark::TypedSearch& job, FileSearchResult result) {
  model_.TypedSearchDone(job, std::move(result));
  AfterEvent();
  if (searchAgain_) StartTypedSearch();
}

void FindBookmarkDialog::reject() { close(); }

void FindBookmarkDialog::AfterEvent() { Sync(); }

void FindBookmarkDialog::Sync() {
  syncing_ = true;
  const QString caption = ToQt(model_.Caption);
  if (windowTitle() != caption) setWindowTitle(caption);
  MirrorText(*txtSrchString_, model_.txtSrchString.caption);
  MirrorPlace(*txtSrchString_, model_.txtSrchString, scale_);
  const QString search = ToQt(model_.cmdSearch.caption);
  if (cmdSearch_->text() != search) cmdSearch_->setText(search);
  MirrorPlace(*cmdSearch_, model_.cmdSearch, scale_);
  MirrorPlace(*lstBookmarks_, model_.lstBookmarks, scale_);
  // A refresh resets the table and drops its selection, so it is left out when only texts or
  // places changed.
  if (shownVersion_ != model_.listVersion) {
    shownVersion_ = model_.listVersion;
    entries_->Refresh();
  }
  syncing_ = false;
}

void FindBookmarkDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The form gets the new size in its own units first; Sync then puts the controls where the form
  // has them.
  model_.Form_Resize(scale_.TwipsX(event->size().width()), scale_.TwipsY(event->size().height()));
  Sync();
}

// Esc comes here as well, through reject, so the form is unloaded either way. The base version is
// not called, as it would call reject once more.
void FindBookmarkDialog::closeEvent(QCloseEvent* event) {
  model_.Form_Unload();
  event->accept();
}

// Catches both Return and the keypad's Enter before the text box sees them. The form gets 10, line
// feed, with Ctrl held and 13, carriage return, without. Stopping the timer keeps a pending typed
// search from starting as well; the form already has the latest text, since textChanged stores it
// at each change.
bool FindBookmarkDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtSrchString_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      typingPause_->stop();  // Enter searches now
      model_.txtSrchString_KeyPress(key->modifiers().testFlag(Qt::ControlModifier) ? 10 : 13);
      AfterEvent();
    }
  }
  return QDialog::eventFilter(watched, event);  // the key goes on to the box
}

}  // namespace linkshelf
