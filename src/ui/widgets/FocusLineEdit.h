#pragma once

#include <QFocusEvent>
#include <QLineEdit>

namespace linkshelf {

// A line edit that reports gaining the focus after its own focus handling,
// so a listener can place the caret after Qt's select-all on Tab.
class FocusLineEdit final : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;

 signals:
  void focusEntered();

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    emit focusEntered();
  }
};

}  // namespace linkshelf
