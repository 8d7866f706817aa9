/*
 * Shows the progress of one task in a dialog that lives from Begin to End; outside that span
 * Continue answers true and Describe does nothing.
 */
#include "platform/linux/QtProgress.h"

#include <QApplication>
#include <QCoreApplication>

namespace linkshelf {

namespace {
constexpr int kShowAfterMs = 500;
}

QtProgress::QtProgress() = default;
QtProgress::~QtProgress() = default;

void QtProgress::Begin(const std::string& what) {
  QWidget* parent = QApplication::activeModalWidget();
  if (!parent) parent = QApplication::activeWindow();
  dialog_ = std::make_unique<QProgressDialog>(QString::fromStdString(what), QObject::tr("Cancel"), 0, 1, parent);
  dialog_->setWindowTitle(QStringLiteral("Linkshelf"));
  dialog_->setWindowModality(Qt::WindowModal);
  dialog_->setMinimumDuration(kShowAfterMs);
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setValue(0);
}

bool QtProgress::Continue(int step, int steps) {
  if (!dialog_) return true;
  // The maximum goes first: Begin leaves it at 1, and a step of 3 out of 5 would be out of range
  // and ignored.
  dialog_->setMaximum(steps);
  dialog_->setValue(step);
  QCoreApplication::processEvents();
  return !dialog_->wasCanceled();
}

void QtProgress::Describe(const std::string& now) {
  if (dialog_) dialog_->setLabelText(QString::fromStdString(now));
}

void QtProgress::End() { dialog_.reset(); }

}  // namespace linkshelf
