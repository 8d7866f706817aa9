#include "ui/ViewSupport.h"

#include <algorithm>

#include <QPalette>
#include <QStyle>
#include <QTextCursor>

namespace linkshelf {

namespace {
// Arial's metrics first (the layout's captions were measured in a font of
// that width), then what a Linux desktop is sure to have.
QFont SmallSans(const QString& first) {
  QFont font;
  font.setFamilies({first, "Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(8.25);
  return font;
}
}  // namespace

QString ElidedCaption(const std::string& text, const QFontMetrics& metrics, int width) {
  width = std::max(width, 0);
  // No character that shows is narrower than a pixel; the ellipsis itself
  // and a margin make up the rest.
  const std::size_t maxChars = static_cast<std::size_t>(width) + 8;
  std::size_t cut = std::min(text.size(), maxChars * 4);  // UTF-8: at most four bytes a character
  // Never in the middle of a character: back off continuation bytes.
  while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(cut));
  bool cutShort = cut < text.size();
  if (static_cast<std::size_t>(shown.size()) > maxChars) {
    shown.truncate(static_cast<qsizetype>(maxChars));
    cutShort = true;
  }
  QString elided = metrics.elidedText(shown, Qt::ElideRight, width);
  if (cutShort && elided == shown) {
    // Everything taken fits (characters of no width): still say there is more.
    elided = metrics.elidedText(shown + QChar(0x2026) + QChar(0x2026), Qt::ElideRight, width);
  }
  return elided;
}

QFont FormFont() { return SmallSans("Liberation Sans"); }

QFont HeadingFont() {
  QFont font = SmallSans("Arial");
  font.setBold(true);
  font.setUnderline(true);
  return font;
}

QColor ToQColor(ForeColor color, const QWidget& widget) {
  switch (color) {
    case ForeColor::Black: return QColor(0, 0, 0);
    case ForeColor::Red: return QColor(255, 0, 0);
    case ForeColor::Blue: return QColor(0, 0, 192);  // the About dialog's link
    case ForeColor::ButtonText: break;
  }
  return widget.palette().color(QPalette::ButtonText);
}

void MirrorPlace(QWidget& widget, const Control& control, const TwipsScale& scale) {
  const QRect place = scale.Rect(control.place);
  if (widget.geometry() != place) widget.setGeometry(place);
  if (widget.isEnabled() != control.enabled) widget.setEnabled(control.enabled);
  if (widget.isVisibleTo(widget.parentWidget()) != control.visible) widget.setVisible(control.visible);
}

void MirrorCheckBox(QCheckBox& box, const Control& control, const TwipsScale& scale) {
  MirrorPlace(box, control, scale);
  const QStyle& style = *box.style();
  const QSize indicator(style.pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &box),
                        style.pixelMetric(QStyle::PM_IndicatorHeight, nullptr, &box));
  const QSize wanted = box.size().expandedTo(indicator);
  if (box.size() != wanted) box.resize(wanted);
}

void MirrorForeColor(QWidget& widget, ForeColor color) {
  const QColor wanted = ToQColor(color, widget);
  if (widget.palette().color(QPalette::WindowText) == wanted) return;
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, wanted);
  widget.setPalette(palette);
}

void MirrorLabel(QLabel& label, const Control& control, const TwipsScale& scale) {
  const QString caption = ToQt(control.caption);
  if (label.text() != caption) label.setText(caption);
  MirrorPlace(label, control, scale);
}

void MirrorButton(QAbstractButton& button, const Control& control, const TwipsScale& scale) {
  const QString caption = ToQt(control.caption);
  if (button.text() != caption) button.setText(caption);
  MirrorPlace(button, control, scale);
}

void MirrorText(QLineEdit& box, const std::string& text) {
  const QString wanted = ToQt(text);
  if (box.text() == wanted) return;
  const int caret = box.cursorPosition();
  box.setText(wanted);
  // A box being typed in keeps its caret; any other shows the text's start
  // (setText leaves the caret, and the view, at its end).
  box.setCursorPosition(box.hasFocus() ? std::min(caret, static_cast<int>(wanted.size())) : 0);
}

void MirrorText(QPlainTextEdit& box, const std::string& text) {
  const QString wanted = ToQt(text);
  if (box.toPlainText() == wanted) return;
  const int caret = box.textCursor().position();
  box.setPlainText(wanted);
  if (box.hasFocus()) {
    QTextCursor cursor = box.textCursor();
    cursor.setPosition(std::min(caret, static_cast<int>(box.toPlainText().size())));
    box.setTextCursor(cursor);
  }
}

QLabel* MakeLabel(QWidget* parent, const Control& control) {
  auto* label = new QLabel(parent);
  label->setObjectName(ToQt(control.name));
  label->setTextFormat(Qt::PlainText);
  label->setFocusPolicy(Qt::NoFocus);
  return label;
}

}  // namespace linkshelf
