#pragma once

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <optional>
#include <string>

#include "OrvelUI/Shell/RootPresenter.h"
#include "OrvelUI/Shell/SettingsFrame.h"

class QVBoxLayout;

namespace orvel::views {

// Text from a record, a model or a failure: always plain, never rich text.
QLabel* plainLabel(const std::string& text, double pointSize, PaletteToken color,
                   QFont::Weight weight = QFont::Normal, bool wrap = false, QWidget* parent = nullptr);
// What a fixed text's markup marks: **bold** runs only, or also *italic*
// runs and line breaks.
enum class Markup { bold, emphasis };
// A wrapped label that asks for the width of its text on one line, as an
// unwrapped one does, rather than QLabel's narrower guess; for a name in a
// row of chips, which then wraps only when the row is short of room.
QLabel* preferOneLine(QLabel* label);
// A fixed text with marked runs: escaped first, then the runs marked.
QLabel* markupLabel(const std::string& markup, double pointSize, PaletteToken color, QWidget* parent = nullptr,
                    Markup marks = Markup::bold);
QString markupToHtml(const std::string& markup, Markup marks = Markup::bold);
// A tooltip that shows its text as written: Qt reads a tooltip that looks
// like markup as rich text, so the text is escaped into a paragraph.
QString plainToolTip(const std::string& text);

// A text for a button, menu entry or tab, shown as written: Qt takes an "&"
// for the mark of a shortcut letter, so each one is doubled.
QString buttonText(const std::string& text);

// A small capsule of capital letters.
QLabel* chip(const ChipState& state, QWidget* parent = nullptr);
// A small gold label in capitals over a group.
QLabel* eyebrow(const std::string& text, QWidget* parent = nullptr);
// A title with a fading gold rule beside it and an optional subtitle.
QWidget* sectionHeader(const std::string& title, const std::string& subtitle, QWidget* parent = nullptr);
// What a section or pane shows until its screen exists.
QWidget* placeholder(const PlaceholderContent& content, QWidget* parent = nullptr);
// A symbol and a text side by side; the symbol name is kept as the
// widget's `symbol` property.
QWidget* symbolLine(const std::string& symbol, const std::string& text, PaletteToken color, double pointSize,
                    QFont::Weight weight = QFont::Normal, bool wrap = false, QWidget* parent = nullptr);
// A page's title in spaced capitals, with an optional subtitle.
QWidget* pageTitle(const std::string& title, const std::string& subtitle, QWidget* parent = nullptr);
// A large figure over a small label; a muted one is drawn in the tertiary
// colour whatever its tone.
QWidget* stat(const std::string& value, const std::string& label, PaletteToken tone, bool isMuted,
              QWidget* parent = nullptr);
// A fading horizontal rule, with an optional label at its start.
QWidget* rule(const std::string& label, QWidget* parent = nullptr);
// A card: surface fill and hairline border, or, with a tint, the tint at
// 0.1 and its border at 0.3. Callers lay it out 13 points inside.
QFrame* card(QWidget* parent = nullptr, std::optional<PaletteToken> tint = std::nullopt);
// Removes and deletes everything a layout holds, nested layouts included.
void clearLayout(QLayout* layout);
// A button drawn as a gold link.
QPushButton* linkButton(const std::string& text, double pointSize, QWidget* parent = nullptr);

}  // namespace orvel::views
