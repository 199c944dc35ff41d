#pragma once

#include <QWidget>

#include "OrvelWidget/WidgetPresenter.h"

class QVBoxLayout;

namespace orvel::views {

// Draws one widget entry as the presenter laid it out, in the small or the
// medium size. It has no actions. Object names a test reads:
// "widgetHeader", "widgetBlind", "widgetEmpty", "widgetNextTime",
// "widgetNextTitle", "widgetNextDistance", "widgetFallback",
// "widgetCellValue:<label>", "widgetCellLabel:<label>".
class OrvelWidgetView final : public QWidget {
public:
    explicit OrvelWidgetView(WidgetFamily family, QWidget* parent = nullptr);

    void render(const WidgetViewState& state);
    const WidgetViewState& shown() const { return shown_; }
    // The fixed sizes of the two families, in pixels.
    static QSize sizeOf(WidgetFamily family);

private:
    WidgetFamily family_;
    WidgetViewState shown_;
    QVBoxLayout* column_;
};

}  // namespace orvel::views
