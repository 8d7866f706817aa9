#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "forms/dialogs/frmAbout.h"
#include "ui/widgets/TwipsScale.h"

namespace linkshelf {

// The view of frmAbout. OK, Enter and Esc close it; the blue line opens the
// maker's site.
class AboutDialog final : public QDialog {
  Q_OBJECT
 public:
  // The model has been loaded before.
  explicit AboutDialog(frmAbout& model, QWidget* parent = nullptr);
  void Sync();

 public slots:
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  frmAbout& model_;
  TwipsScale scale_;
  QLabel* picIcon_;
  QLabel* lblTitle_;
  QLabel* lblVersion_;
  QLabel* lblDescription_;
  QLabel* lblQuillmoor_;
  QLabel* lblDisclaimer_;
  QPushButton* cmdOK_;
  QPushButton* cmdSysInfo_;
};

}  // namespace linkshelf
