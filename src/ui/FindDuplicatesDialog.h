#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "forms/dialogs/frmFindDuplicates.h"
#include "ui/widgets/TwipsScale.h"

namespace linkshelf {

// The view of frmFindDuplicates: a sizable window with one branch per
// address and a row per bookmark holding it; rows are selected with the
// usual Ctrl and Shift clicks.
class FindDuplicatesDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit FindDuplicatesDialog(frmFindDuplicates& model, QWidget* parent = nullptr);

 private:
  void Rebuild();
  void Sync();

  frmFindDuplicates& model_;
  TwipsScale scale_;
  QLabel* lblSummary_;
  QTreeWidget* lstDuplicates_;
  QPushButton* btnDelete_;
  QPushButton* btnClose_;
  int shownGeneration_ = -1;
  bool syncing_ = false;
};

}  // namespace linkshelf
