#pragma once

#include <cstddef>
#include <future>

#include <QAbstractTableModel>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include "forms/dialogs/frmFindBookmark.h"
#include "ui/widgets/TwipsScale.h"

namespace linkshelf {

// The entries of frmFindBookmark's list as a table the view reads row by
// row: a list of 100,000 found bookmarks costs nothing until its rows are
// painted, and only the rows in sight ever are.
class FindEntriesModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit FindEntriesModel(const frmFindBookmark& form, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // The form's list was refilled.
  void Refresh();

 private:
  const frmFindBookmark& form_;
};

// The view of frmFindBookmark, a window of its own that does not block the
// main window; the form host shows it modeless and brings an open one to the
// front with its text and list. Closing it (close box or Esc) deletes it and
// the model forgets the search. Every event goes to the model, and the view
// then mirrors it.
class FindBookmarkDialog final : public QDialog {
  Q_OBJECT
 public:
  FindBookmarkDialog(frmFindBookmark& model, QWidget* parent = nullptr);
  // Waits for a search still running off the window's thread: it reads
  // nothing of the window, but its result is posted to it.
  ~FindBookmarkDialog() override;

  frmFindBookmark& Model() { return model_; }
  void Sync();

 public slots:
  // Esc closes the window as the close box does.
  void reject() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AfterEvent();
  // The search of what is typed, on a thread of its own; one at a time, and
  // one more when the text changed while it ran.
  void StartTypedSearch();
  void TypedSearchFinished(const frmFindBookmark::TypedSearch& job, FileSearchResult result);

  frmFindBookmark& model_;
  TwipsScale scale_;
  bool syncing_ = false;
  std::size_t shownVersion_ = 0;
  QLineEdit* txtSrchString_;
  QPushButton* cmdSearch_;
  QTreeView* lstBookmarks_;
  FindEntriesModel* entries_;
  QTimer* typingPause_;
  std::future<void> typedSearch_;
  bool searchAgain_ = false;
};

}  // namespace linkshelf
