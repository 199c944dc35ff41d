#include "OrvelUI/Companies/Views/OfficeView.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>

#include "OrvelUI/Companies/Views/CompaniesWidgets.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

using namespace companies;

namespace {

QWidget* jobCard(const OfficeJobCardState& c) {
    QVBoxLayout* col = nullptr;
    auto* card = cardColumn(c.tinted ? std::optional(PaletteToken::cool) : std::nullopt, 5, col, "jobCard");
    card->setProperty("jobId", qs(c.id));
    auto* top = row(5);
    top->addWidget(dot(c.stateColor, 7));
    auto* model = plainLabel(c.modelOrTool, text::body, PaletteToken::text, QFont::DemiBold);
    model->setObjectName(QStringLiteral("jobModel"));
    top->addWidget(model);
    top->addStretch(1);
    auto* activity = chip(c.activity);
    activity->setProperty("tone", qs(std::string(theme::name(c.activity.color))));
    top->addWidget(activity);
    col->addLayout(top);
    auto* label = plainLabel(c.label, text::callout, PaletteToken::textSecondary, QFont::Normal, true);
    label->setObjectName(QStringLiteral("jobLabel"));
    label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * 2 + 2);
    col->addWidget(label);
    col->addWidget(plainLabel(c.reason, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
    auto* bottom = row(8);
    bottom->addWidget(chip(c.office));
    bottom->addWidget(chip(c.tier));
    bottom->addStretch(1);
    auto* cost = plainLabel(c.cost, text::caption, PaletteToken::textTertiary);
    cost->setObjectName(QStringLiteral("jobCost"));
    bottom->addWidget(cost);
    col->addLayout(bottom);
    return card;
}

QWidget* stateCard(std::optional<PaletteToken> tint, const char* name, const std::string& symbol,
                   const std::string& title, PaletteToken titleColor, QWidget* second) {
    QVBoxLayout* col = nullptr;
    auto* card = cardColumn(tint, 8, col, name);
    col->addWidget(symbolLine(symbol, title, titleColor, text::body, QFont::DemiBold));
    col->addWidget(second);
    return card;
}

QWidget* zoneCell(const OfficeZoneCellState& z) {
    QVBoxLayout* col = nullptr;
    auto* cell = surfaceBox(col, 5, 13, "zoneCell");
    cell->setProperty("zone", qs(z.name));
    col->addWidget(plainLabel(z.name, text::caption, PaletteToken::textSecondary, QFont::DemiBold));
    if (z.jobs.empty()) col->addWidget(plainLabel("Idle", text::callout, PaletteToken::textTertiary));
    for (const auto& j : z.jobs) {
        auto* r = row(5);
        r->addWidget(dot(j.dotColor, 6));
        auto* label = plainLabel(j.label, text::callout, PaletteToken::text);
        label->setObjectName(QStringLiteral("zoneJob"));
        r->addWidget(label);
        r->addStretch(1);
        r->addWidget(chip(j.activity));
        col->addLayout(r);
    }
    col->addStretch(1);
    return cell;
}

// Keeps an embedded page that scrolls on its own (the approvals block) as
// tall as its content, so the office page is the one that scrolls.
class FitToContent final : public QObject {
public:
    FitToContent(QWidget* block, QScrollArea* scroll) : QObject(block), block_(block), scroll_(scroll) {
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (auto* inner = scroll_->widget()) inner->installEventFilter(this);
        block_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void fit() {
        auto* inner = scroll_->widget();
        if (!inner || !inner->layout()) return;
        const int width = scroll_->viewport()->width();
        const int height = inner->layout()->hasHeightForWidth() ? inner->layout()->totalHeightForWidth(width)
                                                                 : inner->layout()->totalSizeHint().height();
        if (height > 0 && block_->minimumHeight() != height) block_->setMinimumHeight(height);
    }

    QWidget* block_;
    QScrollArea* scroll_;
};

}  // namespace

OfficeView::OfficeView(Wiring wiring, QWidget* parent) : QWidget(parent), w_(std::move(wiring)) {
    setObjectName(QStringLiteral("officeView"));
    auto* column = pageColumn(this, 720);
    if (w_.approvals)
        if (auto* approvals = w_.approvals()) {
            if (auto* scroll = approvals->findChild<QScrollArea*>()) new FitToContent(approvals, scroll);
            column->addWidget(approvals);
        }
    auto* header = new QVBoxLayout;
    header->setSpacing(5);
    auto* title = plainLabel(office_text::title, text::title2 + 6, PaletteToken::text, QFont::DemiBold);
    title->setObjectName(QStringLiteral("officeTitle"));
    header->addWidget(title);
    header->addWidget(plainLabel(office_text::subtitle, text::title3, PaletteToken::textSecondary, QFont::Normal, true));
    column->addLayout(header);
    board_ = new QVBoxLayout;
    board_->setSpacing(26);
    column->addLayout(board_);

    QVBoxLayout* note = nullptr;
    auto* principle = surfaceBox(note, 5, 13, "designNote");
    auto* chipRow = row(0);
    chipRow->addWidget(chip({office_text::principleChip, PaletteToken::textSecondary, false}));
    chipRow->addStretch(1);
    note->addLayout(chipRow);
    note->addWidget(plainLabel(office_text::principle, text::footnote, PaletteToken::textSecondary, QFont::Normal, true));
    note->addWidget(plainLabel(office_text::principleNote, text::footnote, PaletteToken::textTertiary, QFont::Normal, true));
    column->addWidget(principle);
    column->addStretch(1);

    boardSubscription_ = w_.board.subscribe([this](const auto&) { render(); });
    spendSubscription_ = w_.spend.subscribe([this](const auto&) { render(); });
    render();
}

OfficeView::~OfficeView() { w_.board.stop(); }

void OfficeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    w_.board.refresh();
    w_.board.start();
    w_.spend.refresh();
}

void OfficeView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    w_.board.stop();
}

void OfficeView::render() {
    auto next = presentOfficeBoard(w_.board.state(), w_.injected, w_.offices ? w_.offices() : OfficeDirectory{},
                                   w_.spend.state(), w_.calendar);
    // The board polls every two seconds; an unchanged board is not redrawn.
    if (rendered_ && next == shown_) return;
    rendered_ = true;
    shown_ = std::move(next);
    clearLayout(board_);

    auto* now = new QVBoxLayout;
    now->setSpacing(13);
    now->addWidget(sectionHeader(office_text::rightNow, office_text::rightNowSubtitle));
    switch (shown_.block) {
        case OfficeBoardBlock::failure: {
            auto* detail = plainLabel(shown_.failureText, text::caption, PaletteToken::textTertiary, QFont::Normal, true);
            auto mono = detail->font();
            mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
            detail->setFont(mono);
            detail->setMaximumHeight(QFontMetrics(mono).lineSpacing() * 3 + 2);
            now->addWidget(stateCard(PaletteToken::alarm, "boardFailure", "exclamationmark.triangle.fill",
                                     office_text::failureTitle, PaletteToken::alarm, detail));
            break;
        }
        case OfficeBoardBlock::notAttached:
            now->addWidget(stateCard(PaletteToken::caution, "boardNotAttached", "eye.slash",
                                     office_text::notAttachedTitle, PaletteToken::caution,
                                     plainLabel(office_text::notAttachedBody, text::callout,
                                                PaletteToken::textSecondary, QFont::Normal, true)));
            break;
        case OfficeBoardBlock::empty:
            now->addWidget(stateCard(std::nullopt, "boardEmpty", "cup.and.saucer", office_text::emptyTitle,
                                     PaletteToken::text,
                                     plainLabel(office_text::emptyBody, text::callout, PaletteToken::textSecondary,
                                                QFont::Normal, true)));
            break;
        case OfficeBoardBlock::jobs: {
            auto* cards = new QVBoxLayout;
            cards->setSpacing(13);
            for (const auto& c : shown_.cards) cards->addWidget(jobCard(c));
            now->addLayout(cards);
            break;
        }
    }
    if (shown_.notDrawnLine) {
        auto* more = plainLabel(*shown_.notDrawnLine, text::caption, PaletteToken::textTertiary, QFont::Normal, true);
        more->setObjectName(QStringLiteral("notDrawn"));
        now->addWidget(more);
    }
    auto* provenance = plainLabel(shown_.provenanceLine, text::caption, PaletteToken::textTertiary, QFont::Normal, true);
    provenance->setObjectName(QStringLiteral("provenanceLine"));
    now->addWidget(provenance);
    board_->addLayout(now);

    if (!shown_.zones.empty()) {
        auto* grid = new QGridLayout;
        grid->setVerticalSpacing(13);
        grid->setHorizontalSpacing(8);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        for (std::size_t i = 0; i < shown_.zones.size(); ++i)
            grid->addWidget(zoneCell(shown_.zones[i]), static_cast<int>(i / 2), static_cast<int>(i % 2));
        board_->addLayout(grid);
    }
}

}  // namespace orvel::views
