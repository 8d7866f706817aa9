#pragma once

#include <string>

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include "forms/FormControls.h"
#include "ui/widgets/TwipsScale.h"

// What every view does the same way when it mirrors a form model.
namespace linkshelf {

// The models hold UTF-8 text: a Windows-1252 data file is decoded as it is
// read (store/TextEncoding.h), so a view shows and hands back its text as is.
inline QString ToQt(const std::string& text) { return QString::fromStdString(text); }
inline std::string ToStd(const QString& text) { return text.toStdString(); }

// A caption from the user's data, cut at its end with "…" to what fits in
// `width` pixels. Only as much of the text as could ever fit is converted
// and measured, so a name of fifty million characters costs what a short one
// does and never paints beyond its place.
QString ElidedCaption(const std::string& text, const QFontMetrics& metrics, int width);

// The forms' font (a small sans serif, as the twips layout expects) and the
// headings' font.
QFont FormFont();
QFont HeadingFont();

QColor ToQColor(ForeColor color, const QWidget& widget);

// Place, visibility and enabled state.
void MirrorPlace(QWidget& widget, const Control& control, const TwipsScale& scale);
void MirrorLabel(QLabel& label, const Control& control, const TwipsScale& scale);
// A push button or check box: its caption, place, visibility and enabled state.
void MirrorButton(QAbstractButton& button, const Control& control, const TwipsScale& scale);
// A check box at its designed place, but never smaller than the style's
// indicator: some forms give a box fewer pixels than the indicator is tall,
// and the style would draw it cut off. It grows from its designed top left.
void MirrorCheckBox(QCheckBox& box, const Control& control, const TwipsScale& scale);
void MirrorForeColor(QWidget& widget, ForeColor color);

// Sets the text only when it differs, keeping the caret where it was as far
// as the new text allows, so the box being typed in is not disturbed.
void MirrorText(QLineEdit& box, const std::string& text);
void MirrorText(QPlainTextEdit& box, const std::string& text);

// A label with the model control's name and a plain-text caption: bookmark
// names are shown as written, never as markup.
QLabel* MakeLabel(QWidget* parent, const Control& control);

}  // namespace linkshelf
