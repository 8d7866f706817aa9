#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "forms/dialogs/frmChngDirectory.h"
#include "ui/widgets/TwipsScale.h"

namespace linkshelf {

// The view of frmChngDirectory: the volume list, the path box, the directory
// list (the open directory's parents, then its subdirectories; a
// double-click opens one), New Folder, OK and Cancel. It closes once the model says the dialog has ended.
class ChangeDirectoryDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit ChangeDirectoryDialog(frmChngDirectory& model, QWidget* parent = nullptr);
  void Sync();

 public slots:
  void reject() override;

 private:
  void AfterEvent();

  frmChngDirectory& model_;
  TwipsScale scale_;
  bool syncing_ = false;
  QComboBox* Drive1_;
  QLineEdit* txtPath_;
  QListWidget* Dir1_;
  QPushButton* cmdNewFolder_;
  QPushButton* cmdOk_;
  QPushButton* cmdCancel_;
};

}  // namespace linkshelf
