#pragma once

#include <QLabel>
#include <QMouseEvent>

namespace linkshelf {

// A label that reports a click: a press and release of the left button
// inside it. It never takes the focus, so a box being edited keeps it.
class ClickableLabel final : public QLabel {
  Q_OBJECT
 public:
  explicit ClickableLabel(QWidget* parent) : QLabel(parent) {
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
  }

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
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
