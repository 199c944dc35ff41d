/*
 * Builds the office page once, in the constructor, and from then on rewrites just the parts that
 * follow the data. Both subscriptions end in render(), which presents the board and spend states
 * together, compares the result with shown_ and returns early when nothing differs. Otherwise it
 * updates the state card slot, the job list, the two small text lines and, through renderZones(),
 * the zone grid. Being shown or hidden starts or stops the board's polling, which is what feeds
 * later renders. The helper class at the top stretches an embedded scrolling block to its full
 * height.
 */
#include "OrvelUI/Companies/Views/OfficeView.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>

#include "OrvelUI/Companies/Views/CompaniesWidgets.h"
#include "OrvelUI/Companies/Views/OfficeBoardLists.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/PaintedList.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

using namespace companies;

namespace {

// The second widget is handed over: adding it to the card's layout puts it under Qt's parent
// ownership, so callers create it inline and never delete it.
QWidget* officeStateCard(std::optional<PaletteToken> tint, const char* name, const std::string& symbol,
                   const std::string& title, PaletteToken titleColor, QWidget* second) {
    QVBoxLayout* col = nullptr;
    auto* card = companiesCard(tint, 8, col, name);
    col->addWidget(symbolLine(symbol, title, titleColor, text::body, QFont::DemiBold));
    col->addWidget(second);
    return card;
}

// Keeps an embedded page that scrolls on its own (the approvals block) as
// tall as its content, so the office page is the one that scrolls.
class OfficeFitToContent final : public QObject {
public:
    // The filter is a child of the block and is destroyed with it, so nobody has to keep the
    // pointer. The scroll area passed in is itself found inside the block.
    OfficeFitToContent(QWidget* block, QScrollArea* scroll) : QObject(block), block_(block), scroll_(scroll) {
        // With the block as tall as its content there is nothing left to scroll. A vertical bar
        // would also take width from the viewport, which changes how text wraps and so the height
        // that fit() measures.
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Two sources can change the needed height: the content, when its layout is invalidated,
        // and the block, when a new width makes text wrap differently. Both are therefore watched.
        if (auto* inner = scroll_->widget()) inner->installEventFilter(this);
        block_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event is only observed. The base class returns false, so it still reaches the
        // watched widget.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void fit() {
        auto* inner = scroll_->widget();
        if (!inner || !inner->layout()) return;
        const int width = scroll_->viewport()->width();
        // Wrapped text needs more height in a narrower viewport, so a layout that supports it is
        // asked for its height at the current width. Other layouts give their plain size hint.
        const int height = inner->layout()->hasHeightForWidth() ? inner->layout()->totalHeightForWidth(width)
                                                                 : inner->layout()->totalSizeHint().height();
        // The inequality test ends the feedback loop: setting a minimum of 640 resizes the block,
        // the resize calls fit() again, it measures 640 once more and sets nothing. A height of
        // zero is ignored so that the block is not collapsed.
        if (height > 0 && block_->minimumHeight() != height) block_->setMinimumHeight(height);
    }

    QWidget* block_;
    QScrollArea* scroll_;
};

}  // namespace

OfficeView::OfficeView(Wiring wiring, QWidget* parent) : QWidget(parent), w_(std::move(wiring)) {
    setObjectName(QStringLiteral("officeView"));
    auto* column = companiesPage(this, 720);
    // The function may be unset or may return null, and in both cases the page begins with the
    // header. A block without a scroll area is added as it is, with no height fitting.
    if (w_.approvals)
        if (auto* approvals = w_.approvals()) {
            if (auto* scroll = approvals->findChild<QScrollArea*>()) new OfficeFitToContent(approvals, scroll);
            column->addWidget(approvals);
        }
    auto* header = new QVBoxLayout;
    header->setSpacing(5);
    auto* title = plainLabel(office_text::title, text::title2 + 6, PaletteToken::text, QFont::DemiBold);
    title->setObjectName(QStringLiteral("officeTitle"));
    header->addWidget(title);
    header->addWidget(plainLabel(office_text::subtitle, text::title3, PaletteToken::textSecondary, QFont::Normal, true));
    column->addLayout(header);
    // This layout joins the column while still empty, which fixes its place between the header and
    // the design note. The sections added to it later appear there.
    board_ = new QVBoxLayout;
    board_->setSpacing(26);
    column->addLayout(board_);

    auto* now = new QVBoxLayout;
    now->setSpacing(13);
    now->addWidget(sectionHeader(office_text::rightNow, office_text::rightNowSubtitle));
    // The state card has a layout of its own so that render() can clear it without touching the
    // section heading above or the job list below.
    stateSlot_ = new QVBoxLayout;
    stateSlot_->setSpacing(13);
    now->addLayout(stateSlot_);
    cards_ = new OfficeJobListModel([](const OfficeJobCardState& c) {
        return QStringList{cq(c.modelOrTool), cq(c.activity.text), cq(c.label), cq(c.reason), cq(c.office.text),
                           cq(c.tier.text), cq(c.cost)}
            .join(QLatin1Char('\n'));
    });
    jobs_ = officeJobList(cards_);
    // Hidden until render() finds a board with jobs to show.
    jobs_->setVisible(false);
    now->addWidget(jobs_);
    notDrawn_ = plainLabel("", text::caption, PaletteToken::textTertiary, QFont::Normal, true);
    notDrawn_->setObjectName(QStringLiteral("notDrawn"));
    notDrawn_->setVisible(false);
    now->addWidget(notDrawn_);
    provenance_ = plainLabel("", text::caption, PaletteToken::textTertiary, QFont::Normal, true);
    provenance_->setObjectName(QStringLiteral("provenanceLine"));
    now->addWidget(provenance_);
    board_->addLayout(now);
    zones_ = new QGridLayout;
    zones_->setVerticalSpacing(13);
    zones_->setHorizontalSpacing(8);
    // Equal stretch factors let the two columns share spare width evenly.
    zones_->setColumnStretch(0, 1);
    zones_->setColumnStretch(1, 1);
    board_->addLayout(zones_);

    QVBoxLayout* note = nullptr;
    auto* principle = companiesBox(note, 5, 13, "designNote");
    auto* chipRow = companiesRowOf(0);
    chipRow->addWidget(chip({office_text::principleChip, PaletteToken::textSecondary, false}));
    chipRow->addStretch(1);
    note->addLayout(chipRow);
    note->addWidget(plainLabel(office_text::principle, text::footnote, PaletteToken::textSecondary, QFont::Normal, true));
    note->addWidget(plainLabel(office_text::principleNote, text::footnote, PaletteToken::textTertiary, QFont::Normal, true));
    column->addWidget(principle);
    // Takes up spare height at the bottom, so a short page stays packed at the top.
    column->addStretch(1);

    // Subscribing comes after the whole page is built because render() uses the slots, labels and
    // models created above. The delivered value is ignored: render() reads both models again, as
    // either one can change the result. The direct call afterwards fills the page without waiting
    // for a change.
    boardSubscription_ = w_.board.subscribe([this](const auto&) { render(); });
    spendSubscription_ = w_.spend.subscribe([this](const auto&) { render(); });
    render();
}

// A page destroyed while visible may not get its own hideEvent, since by the time the QWidget base
// is torn down this override is gone. The board is held by reference and must outlive the page.
OfficeView::~OfficeView() { w_.board.stop(); }

void OfficeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Polling was stopped while the page was hidden, so the state on hand can be old when it comes
    // back.
    w_.board.refresh();
    w_.board.start();
    w_.spend.refresh();
}

void OfficeView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    w_.board.stop();
}

void OfficeView::render() {
    // Without an offices function an empty directory is used, so the presenter gets a valid one
    // either way.
    auto next = presentOfficeBoard(w_.board.state(), w_.injected, w_.offices ? w_.offices() : OfficeDirectory{},
                                   w_.spend.state(), w_.calendar);
    // The board polls every two seconds; an unchanged board is not redrawn.
    if (rendered_ && next == shown_) return;
    // This must be worked out before shown_ is overwritten below. The failure text counts too: a
    // failure with a new message needs a new card, while going from jobs to jobs with different
    // cards leaves the slot alone. The first render passes regardless, even if the result equals a
    // default state.
    const bool blockChanged = !rendered_ || next.block != shown_.block || next.failureText != shown_.failureText;
    rendered_ = true;
    shown_ = std::move(next);

    if (blockChanged) {
        // Clearing comes before the switch so that the jobs case, which adds nothing, leaves the
        // slot empty.
        clearLayout(stateSlot_);
        switch (shown_.block) {
            case OfficeBoardBlock::failure: {
                auto* detail =
                    plainLabel(shown_.failureText, text::caption, PaletteToken::textTertiary, QFont::Normal, true);
                auto mono = detail->font();
                mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
                detail->setFont(mono);
                // Limits the detail to about three lines: with a line spacing of 15 pixels the
                // maximum is 15 * 3 + 2 = 47. Longer text is cut off, so a long error cannot push
                // the zones down the page.
                detail->setMaximumHeight(QFontMetrics(mono).lineSpacing() * 3 + 2);
                stateSlot_->addWidget(officeStateCard(PaletteToken::alarm, "boardFailure",
                                                      "exclamationmark.triangle.fill", office_text::failureTitle,
                                                      PaletteToken::alarm, detail));
                break;
            }
            case OfficeBoardBlock::notAttached:
                stateSlot_->addWidget(officeStateCard(PaletteToken::caution, "boardNotAttached", "eye.slash",
                                                      office_text::notAttachedTitle, PaletteToken::caution,
                                                      plainLabel(office_text::notAttachedBody, text::callout,
                                                                 PaletteToken::textSecondary, QFont::Normal, true)));
                break;
            case OfficeBoardBlock::empty:
                stateSlot_->addWidget(officeStateCard(std::nullopt, "boardEmpty", "cup.and.saucer",
                                                      office_text::emptyTitle, PaletteToken::text,
                                                      plainLabel(office_text::emptyBody, text::callout,
                                                                 PaletteToken::textSecondary, QFont::Normal, true)));
                break;
            case OfficeBoardBlock::jobs:
                break;
        }
    }
    // The cards are updated in place, so the list keeps where it was scrolled.
    const bool jobs = shown_.block == OfficeBoardBlock::jobs;
    // The other blocks pass an empty list, so cards from an earlier board do not stay in the model
    // behind the hidden view.
    cards_->setRows(jobs ? shown_.cards : std::vector<OfficeJobCardState>{});
    jobs_->setVisible(jobs);
    notDrawn_->setVisible(shown_.notDrawnLine.has_value());
    // The optional is tested again because reading it while empty would be undefined. The label is
    // emptied as well as hidden.
    notDrawn_->setText(shown_.notDrawnLine ? cq(*shown_.notDrawnLine) : QString());
    provenance_->setText(cq(shown_.provenanceLine));
    renderZones();
}

void OfficeView::renderZones() {
    // Cells are rebuilt only when the number of zones changes. Otherwise the widgets and their
    // models are reused, which is what keeps each list's scroll position.
    if (zoneCells_.size() != shown_.zones.size()) {
        // Deleting a widget also takes it out of the grid, so the positions are free for the new
        // cells.
        for (auto& z : zoneCells_) delete z.cell;
        zoneCells_.clear();
        for (std::size_t i = 0; i < shown_.zones.size(); ++i) {
            QVBoxLayout* col = nullptr;
            ZoneCell z{};
            z.cell = companiesBox(col, 5, 13, "zoneCell");
            z.name = plainLabel("", text::caption, PaletteToken::textSecondary, QFont::DemiBold);
            col->addWidget(z.name);
            z.idle = plainLabel("Idle", text::callout, PaletteToken::textTertiary);
            col->addWidget(z.idle);
            z.rows = new OfficeZoneRowModel([](const OfficeZoneJobRow& r) {
                return cq(r.label) + QLatin1Char('\n') + cq(r.activity.text);
            });
            z.list = officeZoneList(z.rows);
            col->addWidget(z.list);
            col->addStretch(1);
            // Fills the grid row by row, two to a row: zone 4 goes to row 2, column 0. Of seven
            // zones the last has index 6 and sits alone in row 3.
            zones_->addWidget(z.cell, static_cast<int>(i / 2), static_cast<int>(i % 2));
            zoneCells_.push_back(z);
        }
    }
    // Cell i belongs to zone i. The block above has made both lists equally long, so the indexing
    // stays in range.
    for (std::size_t i = 0; i < shown_.zones.size(); ++i) {
        const auto& zone = shown_.zones[i];
        auto& z = zoneCells_[i];
        // The property and name are set on each pass, as a reused cell can receive a different
        // zone when the order changes but the count does not.
        z.cell->setProperty("zone", cq(zone.name));
        z.name->setText(cq(zone.name));
        // The idle label and the job list are opposites: exactly one of them is shown in a cell.
        z.idle->setVisible(zone.jobs.empty());
        z.rows->setRows(zone.jobs);
        z.list->setVisible(!zone.jobs.empty());
    }
}

}  // namespace orvel::views
