#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

#include "forms/FormControls.h"

namespace linkshelf {

// Converts the models' twips to the screen's pixels: 1440 twips an inch at
// the screen's logical dpi, so 15 twips a pixel at 96 dpi. Each coordinate is
// rounded on its own, as the forms were laid out in twips.
class TwipsScale {
 public:
  explicit TwipsScale(const QWidget& widget) : dpiX_(widget.logicalDpiX()), dpiY_(widget.logicalDpiY()) {}
  TwipsScale(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}

  int X(int twips) const { return Round(twips * dpiX_); }
  int Y(int twips) const { return Round(twips * dpiY_); }
  QRect Rect(const Twips& t) const { return {X(t.left), Y(t.top), X(t.width), Y(t.height)}; }
  QSize Size(int widthTwips, int heightTwips) const { return {X(widthTwips), Y(heightTwips)}; }
  int TwipsX(int pixels) const { return static_cast<int>((pixels * 1440LL + dpiX_ / 2) / dpiX_); }
  int TwipsY(int pixels) const { return static_cast<int>((pixels * 1440LL + dpiY_ / 2) / dpiY_); }

 private:
  // Rounds value/1440 to the nearest integer, halves away from zero.
  static int Round(long long value) {
    return static_cast<int>(value >= 0 ? (value + 720) / 1440 : -((-value + 720) / 1440));
  }
  long long dpiX_;
  long long dpiY_;
};

}  // namespace linkshelf
