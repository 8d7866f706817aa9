#pragma once

#include <QLabel>
#include <QMouseEvent>

namespace linkshelf {

// A label that reports a click: a press and release of the left button
// inside it, and a press of the right button (where it was, on the
// screen) for its context menu. It never takes the focus, so a box being edited keeps it.
class ClickableLabel final : public QLabel {
  Q_OBJECT
 public:
  explicit ClickableLabel(QWidget* parent) : QLabel(parent) {
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
  }

 signals:
  void clicked();
  void rightPressed(const QPoint& globalPos);

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
    if (event->button() == Qt::RightButton) emit rightPressed(event->globalPosition().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) emit clicked();
  }

 private:
  bool pressed_ = false;
};

}  // namespace linkshelf
