#pragma once

#include <optional>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "forms/dialogs/frmQuickLink.h"
#include "ui/widgets/TwipsScale.h"

namespace linkshelf {

// The view of frmQuickLink: the key label, the editable key box and OK. It
// closes once the model says the dialog has ended.
class QuickLinkDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit QuickLinkDialog(frmQuickLink& model, QWidget* parent = nullptr);
  void Sync();

 public slots:
  void reject() override;

 private:
  frmQuickLink& model_;
  TwipsScale scale_;
  bool syncing_ = false;
  QLabel* lblKey_;
  QComboBox* cmbKeys_;
  QPushButton* btnOK_;
};

// The main window's key code for a Qt key: F1 to F12 give 112 to 123 (what
// QuickLinks::SlotForKeyCode takes), any other key nullopt.
std::optional<int> QuickLinkKeyCode(int qtKey);

}  // namespace linkshelf
