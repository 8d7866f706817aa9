#include "ui/ImportFavoritesDialog.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

#include "ui/DropData.h"
#include "ui/ViewSupport.h"

namespace linkshelf {

ImportFavoritesDialog::ImportFavoritesDialog(frmImportIEFav& model, std::function<void()> onChange, QWidget* parent)
    : QDialog(parent), model_(model), onChange_(std::move(onChange)), scale_(*this) {
  setObjectName(ToQt(std::string(model_.FormName())));
  // A window of its own beside the main window, sizable, placed by the
  // window manager.
  setWindowFlags(Qt::Window);
  setWindowTitle(ToQt(model_.Caption));
  setFont(FormFont());
  resize(scale_.Size(model_.size.width, model_.size.height));
  setAcceptDrops(true);

  frmInstructions_ = MakeLabel(this, model_.frmInstructions);
  frmInstructions_->setWordWrap(true);
  frmInstructions_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  MirrorLabel(*frmInstructions_, model_.frmInstructions, scale_);
  cmdOpenFavorites_ = new QPushButton(ToQt(model_.cmdOpenFavorites.caption), this);
  cmdOpenFavorites_->setObjectName(ToQt(model_.cmdOpenFavorites.name));
  cmdOpenFavorites_->setAutoDefault(false);
  MirrorPlace(*cmdOpenFavorites_, model_.cmdOpenFavorites, scale_);
  connect(cmdOpenFavorites_, &QPushButton::clicked, this, [this] { model_.cmdOpenFavorites_Click(); });
  connect(this, &QDialog::finished, this, &ImportFavoritesDialog::Closed);
}

void ImportFavoritesDialog::dragEnterEvent(QDragEnterEvent* event) {
  if (CarriesDroppedItems(*event->mimeData())) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void ImportFavoritesDialog::dragMoveEvent(QDragMoveEvent* event) {
  if (CarriesDroppedItems(*event->mimeData())) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  }
}

void ImportFavoritesDialog::dropEvent(QDropEvent* event) {
  const DroppedItems items = DroppedItemsOf(*event->mimeData());
  // The files are only read: a copy, so the source never deletes them.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // The drop is answered at once and read afterwards: the program the
  // drag came from waits for the answer, and the summary is modal.
  QTimer::singleShot(0, this, [this, items] {
    model_.Form_OLEDragDrop(items);
    if (onChange_) onChange_();
  });
}

void ImportFavoritesDialog::Closed() {
  if (!model_.loaded) return;
  model_.Form_Unload();
  if (onChange_) onChange_();
}

}  // namespace linkshelf
