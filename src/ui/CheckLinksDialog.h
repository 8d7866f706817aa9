#pragma once

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeView>

#include "forms/dialogs/frmCheckLinks.h"
#include "ui/widgets/TwipsScale.h"

namespace linkshelf {

// frmCheckLinks's rows as a table: only the rows in sight are painted, so a
// check of ten thousand bookmarks fills it without a stall.
class CheckedLinksModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { Outcome, Detail, Category, Name, Address, FinalAddress, Mended, ColumnCount };
  static constexpr int kSortRole = Qt::UserRole;
  explicit CheckedLinksModel(const frmCheckLinks& form, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  void Reset();
  void RowChanged(std::size_t row);

 private:
  const frmCheckLinks& form_;
};

// The view of frmCheckLinks, a window of its own beside the main window.
// The check's outcomes arrive between the user's events, so the view looks
// at the model a few times a second while the check runs and shows what
// came; every event of its own goes to the model.
class CheckLinksDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit CheckLinksDialog(frmCheckLinks& model, QWidget* parent = nullptr);
  void Sync();

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void SelectionToModel();

  frmCheckLinks& model_;
  TwipsScale scale_;
  QLabel* lblScope_;
  QComboBox* cboScope_;
  QLabel* lblProgress_;
  QLabel* lblCounts_;
  QTreeView* lstLinks_;
  CheckedLinksModel* rows_;
  QSortFilterProxyModel* sorted_;
  QPushButton* btnUpdate_;
  QPushButton* btnDelete_;
  QPushButton* btnOpen_;
  QPushButton* btnCancel_;
  QPushButton* btnClose_;
  QTimer poll_;
  int shownGeneration_ = -1;
  std::size_t shownChanges_ = 0;
  bool syncing_ = false;
};

}  // namespace linkshelf
