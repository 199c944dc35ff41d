#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QPushButton>
#include <QString>
#include <optional>
#include <string>

#include "OrvelUI/Shell/OrvelTheme.h"

namespace orvel::views::companies {

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

// A scrolling page on `owner`: one column at most `maxWidth` wide, padded
// 22, centred, its blocks 26 apart. Returns the column to fill.
QVBoxLayout* pageColumn(QWidget* owner, int maxWidth);
// A card whose content column sits 13 inside, its lines `spacing` apart.
QFrame* cardColumn(std::optional<PaletteToken> tint, int spacing, QVBoxLayout*& column, const char* name = nullptr);
// A plain rounded box on the surface colour, no outline.
QFrame* surfaceBox(QVBoxLayout*& column, int spacing, int padding = 13, const char* name = nullptr);
QHBoxLayout* row(int spacing);
// A filled dot of `size` in a colour.
QWidget* dot(PaletteToken color, int size);
// The prominent gold button.
QPushButton* prominentButton(const std::string& text);

}  // namespace orvel::views::companies
