#pragma once

#include <functional>

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "forms/dialogs/frmImportIEFav.h"
#include "ui/widgets/TwipsScale.h"

namespace linkshelf {

// The view of frmImportIEFav: a sizable window that takes drops of files,
// folders and web links and hands each drop to the model whole.
class ImportFavoritesDialog final : public QDialog {
  Q_OBJECT
 public:
  ImportFavoritesDialog(frmImportIEFav& model, std::function<void()> onChange, QWidget* parent = nullptr);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Closed();

  frmImportIEFav& model_;
  std::function<void()> onChange_;
  TwipsScale scale_;
  QLabel* frmInstructions_;
  QPushButton* cmdOpenFavorites_;
};

}  // namespace linkshelf
