#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace linkshelf {

// The main window's key preview for the QuickLink keys: F1 to F12 pressed
// anywhere in the window report their slot, whatever Shift, Ctrl and Alt
// say, and the key still goes on to the focused control. A key held down
// reports once, not once per repeat, so holding F2 does not open the page
// over and over.
class QuickLinkKeyFilter final : public QObject {
 public:
  QuickLinkKeyFilter(QWidget& window, std::function<void(int slot)> onSlot);
  ~QuickLinkKeyFilter() override;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  std::function<void(int)> onSlot_;
};

}  // namespace linkshelf
