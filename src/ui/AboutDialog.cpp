/*
 * Builds the About window's widgets once, then copies captions and places from the model into
 * them. Clicks go the other way, to the model's handlers, and the closing paths tell the model
 * before the dialog ends. Sync touches every label and button, so it can run only after the
 * constructor has made them all.
 */
#include "ui/AboutDialog.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>

#include "platform/linux/ProgramIcon.h"
#include "ui/ViewSupport.h"

namespace linkshelf {

namespace {

// A line of the etched separator, in twips of the form.
QFrame* MakeLine(QWidget* parent, const TwipsScale& scale, int left, int right, int top, int height,
                 const QColor& color) {
  // Left, right and top are scaled from twips, but the height is used as given, in pixels, and is
  // at least 1. A plain child widget does not paint its palette's window colour unless auto-fill
  // is on.
  auto* line = new QFrame(parent);
  line->setGeometry(scale.X(left), scale.Y(top), scale.X(right - left), std::max(1, height));
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, color);
  line->setPalette(palette);
  return line;
}

}  // namespace

AboutDialog::AboutDialog(frmAbout& model, QWidget* parent) : QDialog(parent), model_(model), scale_(*this) {
  setObjectName("frmAbout");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFont(FormFont());
  setFixedSize(scale_.Size(model_.size.width, model_.size.height));

  picIcon_ = MakeLabel(this, model_.picIcon);
  picIcon_->setAlignment(Qt::AlignCenter);
  picIcon_->setAutoFillBackground(true);
  QPalette grey = picIcon_->palette();
  grey.setColor(QPalette::Window, QColor(192, 192, 192));
  picIcon_->setPalette(grey);
  picIcon_->setPixmap(ProgramIcon().pixmap(32, 32));

  lblTitle_ = MakeLabel(this, model_.lblTitle);
  QFont title = FormFont();
  title.setPointSizeF(14);
  title.setBold(true);
  lblTitle_->setFont(title);
  lblVersion_ = MakeLabel(this, model_.lblVersion);
  lblDescription_ = MakeLabel(this, model_.lblDescription);
  lblDescription_->setWordWrap(true);
  lblQuillmoor_ = MakeLabel(this, model_.lblQuillmoor);
  QFont link = FormFont();
  link.setUnderline(true);
  lblQuillmoor_->setFont(link);
  lblQuillmoor_->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so its mouse events are caught in eventFilter.
  lblQuillmoor_->installEventFilter(this);
  // The model's blue, in the darker shade of the original layout.
  QPalette blue = lblQuillmoor_->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 192));
  lblQuillmoor_->setPalette(blue);
  lblDisclaimer_ = MakeLabel(this, model_.lblDisclaimer);
  lblDisclaimer_->setWordWrap(true);
  lblDisclaimer_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  MakeLine(this, scale_, 105, 5330, 3390, 1, QColor(128, 128, 128));
  // The white line starts 15 twips lower and further right than the grey one and ends at the same
  // edge: 5210 twips wide against 5225. Made later, it lies on top where the two overlap.
  MakeLine(this, scale_, 120, 5330, 3405, 2, QColor(255, 255, 255));

  cmdOK_ = new QPushButton(this);
  cmdOK_->setObjectName(ToQt(model_.cmdOK.name));
  cmdOK_->setDefault(true);
  // accept() does not pass through reject(), so the model's handler runs once for a click.
  connect(cmdOK_, &QPushButton::clicked, this, [this] {
    model_.cmdOK_Click();
    accept();
  });
  cmdSysInfo_ = new QPushButton(this);
  cmdSysInfo_->setObjectName(ToQt(model_.cmdSysInfo.name));
  connect(cmdSysInfo_, &QPushButton::clicked, this, [this] { model_.cmdSysInfo_Click(); });
  Sync();
}

// Acts on the release of the left button and consumes that event; everything else goes on to
// QDialog.
bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblQuillmoor_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    model_.lblQuillmoor_Click();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// QDialog brings both here, so this one override covers them; the dialog's result is Rejected,
// where the OK button gives Accepted.
void AboutDialog::reject() {
  // Esc and the close box act as OK does.
  model_.cmdOK_Click();
  QDialog::reject();
}

void AboutDialog::Sync() {
  const QString caption = ToQt(model_.Caption);
  if (windowTitle() != caption) setWindowTitle(caption);
  // The icon's label shows a pixmap, so its place is mirrored without a caption.
  MirrorPlace(*picIcon_, model_.picIcon, scale_);
  MirrorLabel(*lblTitle_, model_.lblTitle, scale_);
  MirrorLabel(*lblVersion_, model_.lblVersion, scale_);
  MirrorLabel(*lblDescription_, model_.lblDescription, scale_);
  MirrorLabel(*lblQuillmoor_, model_.lblQuillmoor, scale_);
  MirrorLabel(*lblDisclaimer_, model_.lblDisclaimer, scale_);
  MirrorButton(*cmdOK_, model_.cmdOK, scale_);
  MirrorButton(*cmdSysInfo_, model_.cmdSysInfo, scale_);
}

}  // namespace linkshelf
