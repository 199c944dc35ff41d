#pragma once

#include <QWidget>

#include "OrvelUI/Shell/OrvelTheme.h"

namespace orvel::views {

// The emblem, `side` points square, drawn from the mark's geometry. It is
// decoration only: no accessible name.
class MarkWidget final : public QWidget {
public:
    MarkWidget(double side, PaletteToken legColor = PaletteToken::gold,
               PaletteToken keystoneColor = PaletteToken::goldBright, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double side_;
    PaletteToken legColor_;
    PaletteToken keystoneColor_;
};

}  // namespace orvel::views
