/*
 * Builds a tabbed settings dialog over a frmProp model and keeps the two in step. A user's click
 * is written to the model or passed to one of its handlers, and Sync() then copies the model's
 * state back into the widgets, so whatever a handler changed or refused shows at once. The widgets
 * hold references into the model, which must therefore outlive the dialog. The group boxes are
 * siblings of the tab widget rather than children of its pages, so stacking order matters.
 */
#include "ui/PropertiesDialog.h"

#include <QApplication>
#include <QCursor>

#include "ui/ViewSupport.h"
#include "ui/widgets/ClickableLabel.h"

namespace linkshelf {

namespace {

// Safe to call from Sync() without a guard: setChecked() does not emit clicked, the signal the box
// handlers listen to, so mirroring a tick never runs a model handler.
void MirrorBox(QCheckBox& widget, const CheckBox& box, const TwipsScale& scale) {
  if (widget.isChecked() != box.ticked) widget.setChecked(box.ticked);
  MirrorCheckBox(widget, box.control, scale);
}

}  // namespace

PropertiesDialog::PropertiesDialog(frmProp& model, QWidget* parent) : QDialog(parent), model_(model), scale_(*this) {
  setObjectName("frmProp");
  // CustomizeWindowHint drops the default title bar buttons, leaving just the title and close
  // button named here.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFont(FormFont());
  // The size is read from the model once, here; Sync() does not follow later changes to it.
  setFixedSize(scale_.Size(model_.size.width, model_.size.height));

  TabStrip1_ = new QTabWidget(this);
  TabStrip1_->setObjectName(ToQt(model_.TabStrip1.name));
  // The pages are empty and only give the strip its tabs. They are added before the signal is
  // connected, because adding the first one already emits currentChanged and would reach the model
  // as a click.
  for (const auto& tab : model_.tabs) TabStrip1_->addTab(new QWidget(TabStrip1_), ToQt(tab));
  connect(TabStrip1_, &QTabWidget::currentChanged, this, [this](int index) {
    // Unlike clicked, currentChanged also fires when Sync() sets the index, so without this test
    // mirroring would call the model's handler and re-enter Sync().
    if (syncing_) return;
    model_.TabStrip1_Click(index);
    Sync();
  });

  TaskBarIcon_ = new QGroupBox(this);
  TaskBarIcon_->setObjectName(ToQt(model_.TaskBarIcon.name));
  chkIcon_ = MakeBox(TaskBarIcon_, model_.chkIcon, &frmProp::chkIcon_Click);
  lblTBIcon_ = MakeBoxLabel(TaskBarIcon_, model_.lblTBIcon, chkIcon_);
  chkShortcut_ = MakeBox(TaskBarIcon_, model_.chkShortcut, &frmProp::chkShortcut_Click);
  lblShortcut_ = MakeBoxLabel(TaskBarIcon_, model_.lblShortcut, chkShortcut_);
  chkStartUp_ = MakeBox(TaskBarIcon_, model_.chkStartUp, &frmProp::chkStartUp_Click);
  lblStartUp_ = MakeBoxLabel(TaskBarIcon_, model_.lblStartUp, chkStartUp_);
  chkFileType_ = MakeBox(TaskBarIcon_, model_.chkFileType, &frmProp::chkFileType_Click);
  lblFileType_ = MakeBoxLabel(TaskBarIcon_, model_.lblFileType, chkFileType_);

  cmdChangeDir_ = new QPushButton(this);
  cmdChangeDir_->setObjectName(ToQt(model_.cmdChangeDir.name));
  connect(cmdChangeDir_, &QPushButton::clicked, this, [this] {
    model_.cmdChangeDir_Click();
    Sync();
  });

  SearchEngines_ = new QGroupBox(this);
  SearchEngines_->setObjectName(ToQt(model_.SearchEngines.name));
  for (int i = 0; i < frmProp::kEngineCount; ++i) {
    auto& engine = model_.engines[static_cast<std::size_t>(i)];
    auto* box = new QCheckBox(SearchEngines_);
    box->setObjectName(ToQt(engine.box.control.name));
    connect(box, &QCheckBox::clicked, this, [this, i](bool checked) {
      model_.engines[static_cast<std::size_t>(i)].box.ticked = checked;
      // The array index doubles as the Engine value, so the order of model_.engines must match
      // that enum.
      model_.EngineClick(static_cast<frmProp::Engine>(i));
      Sync();
    });
    engineBoxes_[static_cast<std::size_t>(i)] = box;
    engineLabels_[static_cast<std::size_t>(i)] = MakeBoxLabel(SearchEngines_, engine.label, box);
  }

  // The busy pointer shows before the shortcut is written, as the work
  // blocks the event loop while it runs.
  model_.onBusy = [](bool busy) {
    if (busy) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      // Lets the new pointer appear while user input stays queued, so no click can start another
      // handler in the middle of the model's work.
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } else {
      // Override cursors stack, so each onBusy(true) needs its own onBusy(false); two starts and
      // one end would leave the wait pointer up.
      QApplication::restoreOverrideCursor();
    }
  };
  // Construction sets hardly more than object names; this first pass fills in captions, ticks and
  // places.
  Sync();
}

QCheckBox* PropertiesDialog::MakeBox(QWidget* parent, CheckBox& box, void (frmProp::*click)()) {
  auto* widget = new QCheckBox(parent);
  widget->setObjectName(ToQt(box.control.name));
  connect(widget, &QCheckBox::clicked, this, [this, &box, click](bool checked) {
    // The tick is stored first because the handler takes no argument and can learn the new state
    // just from the model.
    box.ticked = checked;
    // The model through a local reference, not the member: g++ 12 with
    // -fsanitize=undefined loads model_ only on the virtual-function path of
    // a member-pointer call and then checks and calls through an unset
    // register on the plain path (AddressSanitizer sees a wild stack read).
    frmProp& model = model_;
    (model.*click)();
    Sync();
  });
  return widget;
}

QLabel* PropertiesDialog::MakeBoxLabel(QWidget* parent, const Control& label, QCheckBox* box) {
  auto* widget = new ClickableLabel(parent);
  widget->setObjectName(ToQt(label.name));
  // Goes through the box's own click(), so the label takes the same path as the box and does
  // nothing while the box is disabled.
  connect(widget, &ClickableLabel::clicked, box, &QCheckBox::click);
  return widget;
}

void PropertiesDialog::Sync() {
  syncing_ = true;
  const QString caption = ToQt(model_.Caption);
  if (windowTitle() != caption) setWindowTitle(caption);
  if (TabStrip1_->currentIndex() != model_.selectedTab) TabStrip1_->setCurrentIndex(model_.selectedTab);
  MirrorPlace(*TabStrip1_, model_.TabStrip1, scale_);

  TaskBarIcon_->setTitle(ToQt(model_.TaskBarIcon.caption));
  MirrorPlace(*TaskBarIcon_, model_.TaskBarIcon, scale_);
  MirrorBox(*chkIcon_, model_.chkIcon, scale_);
  MirrorBox(*chkShortcut_, model_.chkShortcut, scale_);
  MirrorBox(*chkStartUp_, model_.chkStartUp, scale_);
  MirrorBox(*chkFileType_, model_.chkFileType, scale_);
  MirrorLabel(*lblTBIcon_, model_.lblTBIcon, scale_);
  MirrorLabel(*lblShortcut_, model_.lblShortcut, scale_);
  MirrorLabel(*lblStartUp_, model_.lblStartUp, scale_);
  MirrorLabel(*lblFileType_, model_.lblFileType, scale_);
  MirrorButton(*cmdChangeDir_, model_.cmdChangeDir, scale_);

  SearchEngines_->setTitle(ToQt(model_.SearchEngines.caption));
  MirrorPlace(*SearchEngines_, model_.SearchEngines, scale_);
  for (std::size_t i = 0; i < model_.engines.size(); ++i) {
    MirrorBox(*engineBoxes_[i], model_.engines[i].box, scale_);
    MirrorLabel(*engineLabels_[i], model_.engines[i].label, scale_);
  }
  // The visible page lies above the tab strip.
  if (TaskBarIcon_->isVisibleTo(this)) {
    // isVisibleTo() also answers correctly before the dialog is shown. The button is raised after
    // the group box, its sibling, so that it ends up on top where they overlap.
    TaskBarIcon_->raise();
    cmdChangeDir_->raise();
  }
  if (SearchEngines_->isVisibleTo(this)) SearchEngines_->raise();
  syncing_ = false;
}

}  // namespace linkshelf
