#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "forms/dialogs/frmImportBrowser.h"
#include "ui/widgets/TwipsScale.h"

namespace linkshelf {

// The view of frmImportBrowser: a sizable window with the profiles as a
// list of three columns, a tick box on each row.
class ImportBrowserDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit ImportBrowserDialog(frmImportBrowser& model, QWidget* parent = nullptr);
  void reject() override;

 private:
  void Sync();

  frmImportBrowser& model_;
  TwipsScale scale_;
  QLabel* lblIntro_;
  QTreeWidget* lstProfiles_;
  QPushButton* btnImport_;
  QPushButton* btnCancel_;
  bool syncing_ = false;
};

}  // namespace linkshelf
