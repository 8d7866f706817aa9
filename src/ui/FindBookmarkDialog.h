#pragma once

#include <cstddef>

#include <QAbstractTableModel>
#include <QLineEdit>
#include <QPushButton>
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
// main window. Every event goes to the model, and the view then mirrors it.
class FindBookmarkDialog final : public QWidget {
  Q_OBJECT
 public:
  FindBookmarkDialog(frmFindBookmark& model, QWidget* parent = nullptr);

  // File > Find... and the tray's "Search...": the model's window, shown and
  // brought to the front with its text and list when it is already open,
  // otherwise loaded afresh. Closing the window deletes it.
  static FindBookmarkDialog* ShowFor(frmFindBookmark& model, QWidget* parent);

  frmFindBookmark& Model() { return model_; }
  void Sync();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AfterEvent();

  frmFindBookmark& model_;
  TwipsScale scale_;
  bool syncing_ = false;
  std::size_t shownVersion_ = 0;
  QLineEdit* txtSrchString_;
  QPushButton* cmdSearch_;
  QTreeView* lstBookmarks_;
  FindEntriesModel* entries_;
};

}  // namespace linkshelf
