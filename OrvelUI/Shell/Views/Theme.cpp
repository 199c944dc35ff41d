/*
 * Turns palette tokens into Qt colours, style-sheet strings and an application-wide palette, and
 * maps symbol names to text glyphs. color() and css() read the same token through theme::color and
 * scale its alpha by the caller's opacity, so palette colours and style-sheet colours stay in
 * step. applyTheme builds on color() and font() and needs a live QApplication. The symbol
 * functions at the end share one lookup table, built on first use and not changed afterwards.
 */
#include "OrvelUI/Shell/Views/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include <map>
#include <string>

namespace orvel::views {

QColor color(PaletteToken token, double opacity) {
    const auto c = theme::color(token);
    QColor out(c.red, c.green, c.blue);
    out.setAlphaF(static_cast<float>(c.alpha * opacity));
    return out;
}

// Uses the same alpha product as color(), written as text. QString::number ignores the user's
// locale, so the decimal separator is a point even where the system writes a comma, which would
// break the rgba() argument list. With format 'f' and three decimals, alpha 1 at opacity 0.4 gives
// "0.400" and never an exponent.
QString css(PaletteToken token, double opacity) {
    const auto c = theme::color(token);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red)
        .arg(c.green)
        .arg(c.blue)
        .arg(QString::number(c.alpha * opacity, 'f', 3));
}

// Takes fractional sizes such as text::footnote (9.5), hence setPointSizeF and not the integer
// setPointSize. The size must be greater than zero.
QFont font(double pointSize, QFont::Weight weight) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(pointSize);
    f.setWeight(weight);
    // Without hinting, glyph outlines are not snapped to the pixel grid, so letter shapes and
    // widths depend less on the platform's font engine.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void applyTheme(QApplication& app) {
    // The style goes in first, so the palette and font below are laid over it and not the other
    // way round. QApplication takes ownership of the style object.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    // setColor without a colour group writes the active, inactive and disabled groups together.
    // The calls down to Mid therefore define the look for all three states.
    p.setColor(QPalette::Window, color(PaletteToken::background));
    p.setColor(QPalette::WindowText, color(PaletteToken::text));
    p.setColor(QPalette::Base, color(PaletteToken::surface));
    p.setColor(QPalette::AlternateBase, color(PaletteToken::surfaceRaised));
    p.setColor(QPalette::Text, color(PaletteToken::text));
    p.setColor(QPalette::PlaceholderText, color(PaletteToken::textTertiary));
    p.setColor(QPalette::Button, color(PaletteToken::surfaceRaised));
    p.setColor(QPalette::ButtonText, color(PaletteToken::text));
    p.setColor(QPalette::Highlight, color(PaletteToken::gold));
    // Selected text takes the window background colour, because it sits on the gold highlight and
    // not on a surface.
    p.setColor(QPalette::HighlightedText, color(PaletteToken::background));
    p.setColor(QPalette::ToolTipBase, color(PaletteToken::surfaceRaised));
    p.setColor(QPalette::ToolTipText, color(PaletteToken::text));
    p.setColor(QPalette::Link, color(PaletteToken::goldBright));
    p.setColor(QPalette::Mid, color(PaletteToken::hairlineStrong));
    // These overrides must follow the calls without a group, which would otherwise write the
    // normal text colour back into the disabled group.
    p.setColor(QPalette::Disabled, QPalette::ButtonText, color(PaletteToken::textTertiary));
    p.setColor(QPalette::Disabled, QPalette::WindowText, color(PaletteToken::textTertiary));
    p.setColor(QPalette::Disabled, QPalette::Text, color(PaletteToken::textTertiary));
    app.setPalette(p);
    app.setFont(font(text::body));
}

namespace {

// The static local is built on the first call, and callers get a reference to that one map.
// std::less<> makes the comparison transparent, so a string_view can be looked up without first
// building a std::string. Several names may share a glyph, so a glyph can't be traced back to one
// name.
const std::map<std::string, QString, std::less<>>& glyphTable() {
    static const std::map<std::string, QString, std::less<>> glyphs{
        {"magnifyingglass", QStringLiteral("\u26B2")},
        {"sun.horizon", QStringLiteral("\u263C")},
        {"sparkle.magnifyingglass", QStringLiteral("\u2726")},
        {"moon.stars", QStringLiteral("\u263E")},
        {"calendar", QStringLiteral("\u25A6")},
        {"building.columns", QStringLiteral("\u2696")},
        {"list.bullet.rectangle", QStringLiteral("\u2630")},
        {"building.2", QStringLiteral("\u25A5")},
        {"books.vertical", QStringLiteral("\u2261")},
        {"note.text", QStringLiteral("\u270E")},
        {"person.crop.circle", QStringLiteral("\u263A")},
        {"house", QStringLiteral("\u2302")},
        {"person.2", QStringLiteral("\u2687")},
        {"gearshape", QStringLiteral("\u2699")},
        {"chevron.left", QStringLiteral("\u2039")},
        {"chevron.right", QStringLiteral("\u203A")},
        {"chevron.up", QStringLiteral("\u02C4")},
        {"chevron.down", QStringLiteral("\u02C5")},
        {"mic", QStringLiteral("\u25CB")},
        {"mic.fill", QStringLiteral("\u25CF")},
        {"waveform", QStringLiteral("\u223F")},
        {"hand.raised", QStringLiteral("\u261D")},
        {"speaker.slash", QStringLiteral("\u2205")},
        {"bubble.left.and.text.bubble.right", QStringLiteral("\u2637")},
        {"xmark", QStringLiteral("\u2715")},
        {"stop.fill", QStringLiteral("\u25A0")},
        {"hourglass", QStringLiteral("\u25F7")},
        {"checkmark.seal", QStringLiteral("\u2714")},
        {"checkmark.circle", QStringLiteral("\u2714")},
        {"checkmark", QStringLiteral("\u2713")},
        {"square.and.pencil", QStringLiteral("\u270E")},
        {"exclamationmark.triangle.fill", QStringLiteral("\u26A0")},
        {"exclamationmark.triangle", QStringLiteral("\u26A0")},
        {"exclamationmark.octagon.fill", QStringLiteral("\u26A0")},
        {"xmark.shield", QStringLiteral("\u2718")},
        {"info.circle", QStringLiteral("\u2139")},
        {"eye.slash", QStringLiteral("\u25CC")},
        {"calendar.badge.clock", QStringLiteral("\u25F7")},
        {"shield.lefthalf.filled", QStringLiteral("\u25D0")},
        {"play.circle", QStringLiteral("\u25B6")},
        {"pause.circle.fill", QStringLiteral("\u25AE")},
        {"music.note", QStringLiteral("\u266A")},
        {"square.and.pencil", QStringLiteral("\u270E")},
        {"eye", QStringLiteral("\u25C9")},
        {"circle", QStringLiteral("\u25CB")},
        {"o.square", QStringLiteral("\u25A2")},
        {"checkmark.circle.fill", QStringLiteral("\u2714")},
        {"xmark.circle", QStringLiteral("\u2716")},
        {"tray.and.arrow.down", QStringLiteral("\u21E9")},
        {"lock.shield", QStringLiteral("\u25C8")},
        {"arrow.triangle.branch", QStringLiteral("\u21B1")},
        {"circle", QStringLiteral("\u25CB")},
        {"clock", QStringLiteral("\u25F7")},
        {"clock.badge.exclamationmark", QStringLiteral("\u25F6")},
        {"tray.full", QStringLiteral("\u2709")},
        {"plus", QStringLiteral("+")},
        {"square.and.pencil", QStringLiteral("\u270E")},
        {"lock", QStringLiteral("\u25A3")},
        {"cup.and.saucer", QStringLiteral("\u2615")},
        {"rectangle.portrait.and.arrow.right", QStringLiteral("\u21E5")},
        {"doc.text.magnifyingglass", QStringLiteral("\u26B2")},
        {"waveform.badge.exclamationmark", QStringLiteral("\u223F")},
        {"xmark.circle.fill", QStringLiteral("\u2716")},
        {"flask", QStringLiteral("\u2697")},
        {"clock.badge.exclamationmark", QStringLiteral("\u231A")},
        {"quote.opening", QStringLiteral("\u201C")},
        {"questionmark.circle", QStringLiteral("?")},
        {"arrow.up", QStringLiteral("\u2191")},
        {"arrow.down", QStringLiteral("\u2193")},
        {"circle", QStringLiteral("\u25CB")},
        {"checkmark.circle.fill", QStringLiteral("\u2714")},
        {"flag.fill", QStringLiteral("\u2691")},
        {"plus.circle", QStringLiteral("\u2295")},
        {"folder", QStringLiteral("\u25A4")},
        {"calendar.badge.exclamationmark", QStringLiteral("\u26A0")},
        {"person", QStringLiteral("\u263A")},
        {"number", QStringLiteral("#")},
        {"bell.slash", QStringLiteral("\u2298")},
        {"arrow.up.forward", QStringLiteral("\u2197")},
        {"key.fill", QStringLiteral("\u26B7")},
        {"shield.lefthalf.filled", QStringLiteral("\u25D0")},
        {"play.circle", QStringLiteral("\u25B7")},
        {"stop.circle", QStringLiteral("\u25A1")},
    };
    return glyphs;
}

}  // namespace

// An unknown name is not reported: the caller gets the bullet and can't tell that the lookup
// missed. Use hasSymbolGlyph to find out. The match is exact, so "mic" and "mic.fill" are separate
// entries and a missing variant does not fall back to its base name.
QString symbolGlyph(std::string_view symbol) {
    const auto& glyphs = glyphTable();
    auto it = glyphs.find(symbol);
    return it == glyphs.end() ? QStringLiteral("\u2022") : it->second;
}

bool hasSymbolGlyph(std::string_view symbol) { return glyphTable().contains(symbol); }

// Copies the keys in map order, so the result is sorted and free of repeats: "arrow.down" comes
// before "arrow.up", and that before "arrow.up.forward". The caller owns the vector and may change
// it without touching the table.
std::vector<std::string> symbolNames() {
    std::vector<std::string> names;
    for (const auto& [name, glyph] : glyphTable()) names.push_back(name);
    return names;
}

}  // namespace orvel::views
