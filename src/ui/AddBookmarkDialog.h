#pragma once

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "forms/dialogs/frmAddBookmark.h"
#include "ui/widgets/FocusLineEdit.h"
#include "ui/widgets/TwipsScale.h"

namespace linkshelf {

// The view of frmAddBookmark. Typed texts go into the model as they are
// typed; "Add" runs the model's add routine and the dialog closes when the
// model has unloaded itself. The close box unloads without adding.
class AddBookmarkDialog final : public QDialog {
  Q_OBJECT
 public:
  // onChange runs after each handled event (the main window mirrors the
  // category column the add routine rebuilt).
  AddBookmarkDialog(frmAddBookmark& model, std::function<void()> onChange, QWidget* parent = nullptr);

  frmAddBookmark& Model() { return model_; }
  void Sync();

 public slots:
  void reject() override;

 private:
  void AddClicked();
  void AfterEvent();

  frmAddBookmark& model_;
  std::function<void()> onChange_;
  TwipsScale scale_;
  bool syncing_ = false;

  QLabel *lblCategory_, *lblName_, *lblAddress_, *lblDescription_, *lblAdditionDate_, *lblClick_;
  QComboBox* cmbCategory_;
  QLineEdit* txtName_;
  FocusLineEdit* txtAddress_;
  QPlainTextEdit* txtDescription_;
  QLineEdit* txtAdditionDate_;
  QCheckBox* chkMore_;
  QPushButton* btnAdd_;
};

}  // namespace linkshelf
