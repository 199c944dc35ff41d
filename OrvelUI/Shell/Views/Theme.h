#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

#include "OrvelUI/Shell/OrvelTheme.h"

class QApplication;
class QWidget;

namespace orvel::views {

QColor color(PaletteToken token, double opacity = 1);
// "rgba(r, g, b, a)" for style sheets.
QString css(PaletteToken token, double opacity = 1);
// Fusion, the dark palette and DejaVu Sans, so every machine draws alike.
void applyTheme(QApplication& app);
// The text styles the screens use, by point size and weight.
QFont font(double pointSize, QFont::Weight weight = QFont::Normal);

namespace text {
inline constexpr double caption2 = 8;
inline constexpr double caption = 9;
inline constexpr double footnote = 9.5;
inline constexpr double callout = 10.5;
inline constexpr double body = 11;
inline constexpr double subheadline = 10;
inline constexpr double title3 = 13.5;
inline constexpr double title2 = 16;
}  // namespace text

// The glyph drawn for a symbol name (DejaVu Sans covers them all); a bullet
// for a name without one.
QString symbolGlyph(std::string_view symbol);
// Whether the name has a glyph of its own, and every name that has one.
bool hasSymbolGlyph(std::string_view symbol);
std::vector<std::string> symbolNames();

}  // namespace orvel::views
