#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QPushButton>
#include <QString>
#include <optional>
#include <string>

#include "OrvelUI/Shell/OrvelTheme.h"

namespace orvel::views::companies {

inline QString cq(const std::string& s) { return QString::fromStdString(s); }

// A scrolling page on `owner`: one column at most `maxWidth` wide, padded
// 22, centred, its blocks 26 apart. Returns the column to fill.
QVBoxLayout* companiesPage(QWidget* owner, int maxWidth);
// A card whose content column sits 13 inside, its lines `spacing` apart.
QFrame* companiesCard(std::optional<PaletteToken> tint, int spacing, QVBoxLayout*& column, const char* name = nullptr);
// A plain rounded box on the surface colour, no outline.
QFrame* companiesBox(QVBoxLayout*& column, int spacing, int padding = 13, const char* name = nullptr);
QHBoxLayout* companiesRowOf(int spacing);
// A filled dot of `size` in a colour.
QWidget* companiesDot(PaletteToken color, int size);
// The prominent gold button.
QPushButton* companiesButton(const std::string& text);

}  // namespace orvel::views::companies
