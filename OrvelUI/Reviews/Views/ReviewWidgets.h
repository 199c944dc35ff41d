#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvelUI/Shell/OrvelTheme.h"

class QLayout;

namespace orvel::views::reviews {

inline QString qstr(const std::string& s) { return QString::fromStdString(s); }

// A scrolling page on `owner`: one column at most 820 wide, padded 22,
// centred, its blocks 26 apart. Returns the column to fill.
QVBoxLayout* scrollingColumn(QWidget* owner);
// A card (tinted or plain) whose content column is laid out 13 inside,
// its lines `spacing` apart; `column` receives that column. A named card
// keeps its look under its own object name.
QFrame* cardWith(std::optional<PaletteToken> tint, int spacing, QVBoxLayout*& column, const char* name = nullptr);
// A row of widgets side by side, `spacing` apart.
QHBoxLayout* rowOf(int spacing);
// An indeterminate small spinner.
QWidget* smallSpinner();
// A symbol glyph in a colour, kept as the widget's `symbol` property.
QWidget* symbolMark(const std::string& symbol, PaletteToken color, double pointSize);
// Rows with a chip of `chipWidth` before each explanation.
QWidget* principlesBlock(const std::string& ruleLabel, const std::vector<std::pair<std::string, std::string>>& rows,
                         int chipWidth);

}  // namespace orvel::views::reviews
