#pragma once

#include <array>

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "forms/dialogs/frmProp.h"
#include "ui/widgets/TwipsScale.h"

namespace linkshelf {

// The view of frmProp. The tab strip only switches pages; the two frames lie
// over it at the model's places and show as the model says. A click stores
// the box's new state in the model, runs its handler and mirrors the model
// again, so a box whose action failed goes back at once.
class PropertiesDialog final : public QDialog {
  Q_OBJECT
 public:
  // The model has been loaded before; opening it may already have asked
  // the user for the user-defined engine.
  explicit PropertiesDialog(frmProp& model, QWidget* parent = nullptr);
  void Sync();

 private:
  QCheckBox* MakeBox(QWidget* parent, CheckBox& box, void (frmProp::*click)());
  // The box's label: a click on it clicks the box, as on a box's own text.
  QLabel* MakeBoxLabel(QWidget* parent, const Control& label, QCheckBox* box);

  frmProp& model_;
  TwipsScale scale_;
  bool syncing_ = false;
  QTabWidget* TabStrip1_;
  QGroupBox* TaskBarIcon_;
  QGroupBox* SearchEngines_;
  QPushButton* cmdChangeDir_;
  QLabel* lblTBIcon_;
  QLabel* lblShortcut_;
  QLabel* lblStartUp_;
  QLabel* lblFileType_;
  QCheckBox* chkIcon_;
  QCheckBox* chkShortcut_;
  QCheckBox* chkStartUp_;
  QCheckBox* chkFileType_;
  std::array<QCheckBox*, frmProp::kEngineCount> engineBoxes_{};
  std::array<QLabel*, frmProp::kEngineCount> engineLabels_{};
};

}  // namespace linkshelf
