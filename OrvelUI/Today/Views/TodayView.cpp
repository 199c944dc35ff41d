#include "OrvelUI/Today/Views/TodayView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/HeldBackNoteView.h"
#include "OrvelUI/Shell/Views/PaintedList.h"
#include "OrvelUI/Shell/Views/Theme.h"
#include "OrvelUI/Today/Views/BriefItemList.h"

namespace orvel::views {

namespace {

QString todayText(const std::string& s) { return QString::fromStdString(s); }

// The journal's corrections: the only events the column shows.
std::vector<OrvelEvent> correctionsIn(const std::vector<OrvelEvent>& events) {
    std::vector<OrvelEvent> out;
    for (const auto& event : events)
        if (event.kind == OrvelEventKind::correction) out.push_back(event);
    return out;
}

std::int64_t minuteOf(Instant t) { return t.microseconds() / 60'000'000; }

// The blocks are made inside the column's widget and each of their parts
// inside its own box from the start: a widget that moves to a new parent
// has its style worked out again, with everything inside it, so a block put
// together loose and then placed would pay for its style two or three times.
QFrame* todayTinted(const char* name, PaletteToken tint, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; }")
                             .arg(QString::fromLatin1(name), css(tint, 0.1)));
    return frame;
}

QFrame* todaySurfaceCard(const char* name, QWidget* parent) {
    auto* frame = card(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                             .arg(QString::fromLatin1(name), css(PaletteToken::surface), css(PaletteToken::hairline)));
    return frame;
}

QVBoxLayout* todayColumn(QWidget* frame, int spacing, int padding = 13) {
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    return column;
}

// A symbol beside a column of lines; the symbol keeps its own colour. The
// lines go into `lines`, made inside `box`.
struct TodayLabelled {
    QWidget* box;
    QVBoxLayout* lines;
};

TodayLabelled todayLabelled(const std::string& symbol, PaletteToken tone, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setProperty("symbol", todayText(symbol));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* glyph = plainLabel("", text::callout, tone, QFont::Normal, false, box);
    glyph->setText(symbolGlyph(symbol));
    glyph->setProperty("symbol", todayText(symbol));
    glyph->setProperty("tone", QString::fromUtf8(theme::name(tone).data()));
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    row->addLayout(lines, 1);
    return {box, lines};
}

QLabel* todayNamed(QLabel* label, const char* name) {
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QWidget* todayMessageCard(const char* name, const MessageCardState& m, QWidget* parent) {
    auto* frame = todaySurfaceCard(name, parent);
    auto* column = todayColumn(frame, 13);
    column->addWidget(
        todayNamed(plainLabel(m.title, text::title3, PaletteToken::text, QFont::Medium, true, frame), "messageTitle"));
    column->addWidget(todayNamed(
        plainLabel(m.sentence, text::callout, PaletteToken::textSecondary, QFont::Normal, true, frame), "messageSentence"));
    if (m.footnote)
        column->addWidget(plainLabel(*m.footnote, text::footnote, PaletteToken::textTertiary, QFont::Normal, true, frame));
    return frame;
}

}  // namespace

TodayView::TodayView(Wiring wiring, QWidget* parent)
    : QScrollArea(parent),
      w_(std::move(wiring)),
      screen_(w_.briefs, [services = &w_.services](const OrvelEvent& e) { services->record(e); }, w_.clock) {
    setObjectName(QStringLiteral("todayScreen"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QScrollArea#todayScreen { background: %1; } QScrollArea#todayScreen > QWidget > "
                                 "QWidget#todayPage { background: %1; }")
                      .arg(css(PaletteToken::background)));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("todayPage"));
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(22, 22, 22, 22);
    auto* body = new QWidget;
    body_ = body;
    body->setMaximumWidth(820);
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(26);
    centre->addStretch(0);
    centre->addWidget(body, 1);
    centre->addStretch(0);
    column_->addStretch(1);
    setWidget(page);
    shelf_ = new QWidget(page);
    shelf_->setObjectName(QStringLiteral("todayShelf"));
    shelf_->hide();
    // The other areas' widgets are made ahead of the brief, each on a turn
    // of its own after the screen's: the brief's landing then only puts them
    // in their places.
    makeSlotsAhead(0);

    auto later = [this](const auto&) { render(); };
    // The brief being rebuilt changes `isLoading` alone, and most journal
    // entries are no correction: neither is presented again, which would
    // cost the screen thread the whole brief.
    briefSubscription_ = w_.briefs.subscribe([this](const BriefModelState&) {
        if (w_.briefs.briefChanges() != briefSeen_) render();
    });
    servicesSubscription_ = w_.services.subscribe([this](const ServicesState& services) {
        if (servicesShownChanged(services)) render();
    });
    modeSubscription_ = w_.mode.subscribe(later);
    screenSubscription_ = screen_.subscribe(later);
    render();
}

void TodayView::makeSlotsAhead(std::size_t from) {
    static constexpr Slot order[] = {Slot::meetingPrep, Slot::setupCard, Slot::focusCard, Slot::musicRow,
                                     Slot::missLedgerFooter};
    if (from >= std::size(order)) return;
    QTimer::singleShot(0, this, [this, from] {
        auto* made = slot(order[from]);
        if (made) made->ensurePolished();
        if (!made || !standsAlone(order[from])) {
            makeSlotsAhead(from + 1);
            return;
        }
        // A block of its own is laid out at the column's width as well, on
        // the next turn, so that putting it in its place measures none of
        // its lines again.
        QTimer::singleShot(0, this, [this, from, made = QPointer<QWidget>(made)] {
            if (made && made->isHidden()) fitToColumn(made);
            makeSlotsAhead(from + 1);
        });
    });
}

void TodayView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    w_.services.refreshIfNeeded();
    w_.briefs.loadIfNeeded();
}

bool TodayView::servicesShownChanged(const ServicesState& services) const {
    return services.lastFailure != failureSeen_ || minuteOf(w_.clock->now()) != minuteSeen_ ||
           correctionsIn(services.recentEvents) != correctionsSeen_;
}

void TodayView::render() {
    const auto& briefs = w_.briefs.state();
    const auto& services = w_.services.state();
    const auto now = w_.clock->now();
    briefSeen_ = w_.briefs.briefChanges();
    failureSeen_ = services.lastFailure;
    correctionsSeen_ = correctionsIn(services.recentEvents);
    minuteSeen_ = minuteOf(now);
    auto next = presentToday(TodayInputs{briefs.brief, briefs.hasLoaded, services.lastFailure, services.recentEvents,
                                         w_.mode.lens(), briefs.offices, screen_.state(), now, w_.calendar});
    // Most changes the screen follows (a journal entry, the event count)
    // change nothing shown: the column is built again only when it would
    // differ, and then only the blocks that differ.
    if (rendered_ && next == shown_) return;
    std::swap(shown_, next);
    const TodayState& before = next;
    const bool first = !rendered_;
    rendered_ = true;
    // The card lists and the other areas' widgets outlive the blocks that
    // hold them: they wait on the shelf while their block is built again,
    // and keep their rows, scroll position, current card and the focus on
    // their buttons.
    QPointer<QWidget> focused = QApplication::focusWidget();
    bool focusInList = false;
    auto shelve = [&](QWidget* kept, QWidget* block) {
        if (!kept || (kept != block && !block->isAncestorOf(kept))) return;
        if (focused && (kept == focused || kept->isAncestorOf(focused))) focusInList = true;
        kept->setParent(shelf_);
    };
    auto isStandingSlot = [this](QWidget* widget) {
        for (const auto& [which, made] : slotWidgets_)
            if (made == widget && standsAlone(which)) return true;
        return false;
    };
    for (auto it = blocks_.begin(); it != blocks_.end();) {
        const auto b = it->first;
        QWidget* widget = it->second;
        if (!first && shown_.has(b) && keepBlock(b, before)) {
            ++it;
            continue;
        }
        column_->removeWidget(widget);
        it = blocks_.erase(it);
        if (widget->parentWidget() == body_ && isStandingSlot(widget)) {
            // Another area's block waits hidden where it is.
            if (focused && (widget == focused || widget->isAncestorOf(focused))) focusInList = true;
            widget->hide();
            continue;
        }
        for (auto& [key, list] : lists_) shelve(list, widget);
        for (auto& [which, made] : slotWidgets_) shelve(made, widget);
        if (widget->parentWidget() == shelf_) continue;
        // Out of the tree at once, deleted once its events are done.
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
    refocus_ = focusInList ? focused : nullptr;
    place();
}

void TodayView::place() {
    // A landing that changes most blocks (the brief's first) would hold the
    // screen thread for the whole column and its layout, and the next turn
    // for painting it: the blocks that fit the turn's budget go in now, top
    // first, and the rest on the next turn, built from what is shown by
    // then, so that a newer drawing in between wins.
    const auto start = std::chrono::steady_clock::now();
    bool built = false;
    bool deferred = false;
    placedSinceQueued_ = placeQueued_;
    // The blocks in the presenter's order, ahead of the closing stretch;
    // a block that stays keeps its place in the layout.
    int at = 0;
    for (auto b : shown_.blocks) {
        QWidget* widget = nullptr;
        if (auto kept = blocks_.find(b); kept != blocks_.end()) {
            widget = kept->second;
        } else if (deferred || (built && (std::chrono::steady_clock::now() - start >= w_.buildBudget ||
                                          slotStillToMake(b)))) {
            // Another area's widget still to be made costs a turn of its own.
            deferred = true;
            continue;
        } else if ((widget = block(b))) {
            blocks_[b] = widget;
            built = true;
        }
        if (!widget) continue;
        if (auto* item = column_->itemAt(at); !item || item->widget() != widget) {
            if (column_->indexOf(widget) >= 0) column_->removeWidget(widget);
            column_->insertWidget(at, widget);
            // Shown at once rather than on the next pass of the event loop,
            // so that the column is whole whenever it is looked at; a
            // block that waited hidden is shown with the screen.
            if (isVisible() || widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
                fitToColumn(widget);
                widget->show();
            }
        }
        ++at;
    }
    for (auto& [which, made] : slotWidgets_)
        if (made && made->parentWidget() != shelf_ && isVisible() &&
            (made->parentWidget() != body_ || column_->indexOf(made) >= 0))
            made->show();
    for (auto it = lists_.begin(); it != lists_.end();) {
        // A list on the shelf is kept while a block still to come may want it.
        if (it->second->parentWidget() != shelf_ || deferred) {
            if (isVisible() && it->second->parentWidget() != shelf_) it->second->show();
            ++it;
            continue;
        }
        it->second->deleteLater();
        it = lists_.erase(it);
    }
    if (isVisible()) widget()->layout()->activate();
    if (refocus_ && refocus_->isVisible()) {
        refocus_->setFocus();
        refocus_ = nullptr;
    }
    if (!deferred) {
        refocus_ = nullptr;
        return;
    }
    if (placeQueued_) return;
    placeQueued_ = true;
    // The rest goes in after the blocks just placed are drawn, on a pass of
    // the event loop of its own: an event of low priority is delivered after
    // the window's request to draw, which has that priority too, and the
    // event it posts waits for the next pass.
    QCoreApplication::postEvent(this, new QEvent(afterDrawing()), Qt::LowEventPriority);
}

QEvent::Type TodayView::afterDrawing() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type TodayView::placeRest() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool TodayView::event(QEvent* event) {
    if (event->type() == afterDrawing()) {
        QCoreApplication::postEvent(this, new QEvent(placeRest()));
        return true;
    }
    if (event->type() == placeRest()) {
        // A drawing delivered on the same pass already spent this pass's
        // budget: the rest waits for the window to draw what it placed.
        if (placedSinceQueued_) {
            placedSinceQueued_ = false;
            QCoreApplication::postEvent(this, new QEvent(afterDrawing()), Qt::LowEventPriority);
            return true;
        }
        placeQueued_ = false;
        place();
        return true;
    }
    return QScrollArea::event(event);
}

// Whether the block drawn from `before` still shows what `shown_` says. The
// slots follow their own models. The card lists are brought up to date in
// place while the chips and the sections around them stay the same.
bool TodayView::keepBlock(TodayBlock b, const TodayState& before) {
    const auto& s = shown_;
    switch (b) {
        case TodayBlock::header: return before.header == s.header;
        case TodayBlock::assembling: return before.assembling == s.assembling;
        case TodayBlock::failure: return before.failure == s.failure;
        case TodayBlock::sample: return before.sample == s.sample;
        case TodayBlock::sources: return before.sources == s.sources;
        case TodayBlock::meetingPrepSlot:
        case TodayBlock::setupCardSlot:
        case TodayBlock::missLedgerSlot: return true;
        case TodayBlock::dayCounts: return before.counts == s.counts;
        case TodayBlock::heldBackNote: return before.heldBackNote == s.heldBackNote;
        case TodayBlock::filterAndSections: {
            if (before.chips != s.chips || before.filterDescription != s.filterDescription ||
                before.sections.size() != s.sections.size())
                return false;
            for (std::size_t i = 0; i < s.sections.size(); ++i)
                if (before.sections[i].section != s.sections[i].section || before.sections[i].title != s.sections[i].title)
                    return false;
            for (const auto& section : s.sections) cardList(std::string(rawValue(section.section)), section.cards);
            return true;
        }
        case TodayBlock::companyEmpty: return before.companyEmpty == s.companyEmpty;
        case TodayBlock::heldBackList: {
            if (!before.heldBackList || before.heldBackList->heading != s.heldBackList->heading) return false;
            cardList("held", s.heldBackList->cards);
            return true;
        }
        case TodayBlock::emptyState: return before.empty == s.empty;
        case TodayBlock::corrections: return before.corrections == s.corrections;
    }
    return false;
}

QWidget* TodayView::block(TodayBlock b) {
    const auto& s = shown_;
    switch (b) {
        case TodayBlock::header: {
            auto* box = new QWidget(body_);
            box->setObjectName(QStringLiteral("todayHeader"));
            auto* column = todayColumn(box, 13, 0);
            auto* top = new QHBoxLayout;
            top->addWidget(eyebrow(s.header.eyebrow, box));
            top->addStretch(1);
            if (!s.header.assembled.empty())
                top->addWidget(todayNamed(
                    plainLabel(s.header.assembled, text::caption2, PaletteToken::textTertiary, QFont::Normal, false, box),
                    "todayAssembled"));
            column->addLayout(top);
            auto* date = plainLabel("", 22, PaletteToken::text, QFont::DemiBold, false, box);
            date->setText(todayText(s.header.date).toUpper());
            auto f = date->font();
            f.setLetterSpacing(QFont::AbsoluteSpacing, 3);
            date->setFont(f);
            column->addWidget(todayNamed(date, "todayDate"));
            if (s.header.openingLine)
                column->addWidget(todayNamed(plainLabel(*s.header.openingLine, text::title3, PaletteToken::textSecondary,
                                                        QFont::Normal, true, box),
                                             "todayOpening"));
            return box;
        }
        case TodayBlock::assembling: {
            auto* frame = todaySurfaceCard("todayAssembling", body_);
            auto* column = todayColumn(frame, 8);
            column->addWidget(
                plainLabel(s.assembling->title, text::title3, PaletteToken::text, QFont::Medium, true, frame));
            column->addWidget(plainLabel(s.assembling->sentence, text::callout, PaletteToken::textSecondary,
                                         QFont::Normal, true, frame));
            return frame;
        }
        case TodayBlock::failure: {
            const auto& f = *s.failure;
            auto* frame = todayTinted("failureBanner", PaletteToken::alarm, body_);
            auto* row = new QHBoxLayout(frame);
            row->setContentsMargins(13, 13, 8, 13);
            auto labelled = todayLabelled(f.symbol, f.tone, frame);
            auto* box = labelled.box;
            labelled.lines->addWidget(todayNamed(
                plainLabel(f.summary, text::callout, PaletteToken::text, QFont::DemiBold, true, box), "failureSummary"));
            if (f.recovery)
                labelled.lines->addWidget(
                    plainLabel(*f.recovery, text::footnote, PaletteToken::textSecondary, QFont::Normal, true, box));
            if (f.preserved)
                labelled.lines->addWidget(todayNamed(
                    plainLabel(*f.preserved, text::footnote, PaletteToken::textTertiary, QFont::Normal, true, box),
                    "failurePreserved"));
            row->addWidget(box, 1);
            auto* dismiss = linkButton(f.dismissLabel, text::footnote, frame);
            dismiss->setObjectName(QStringLiteral("failureDismiss"));
            connect(dismiss, &QPushButton::clicked, this, [this] { w_.services.dismissFailure(); });
            row->addWidget(dismiss, 0, Qt::AlignTop);
            return frame;
        }
        case TodayBlock::sample: {
            auto* frame = todayTinted("sampleBanner", PaletteToken::sample, body_);
            auto* column = todayColumn(frame, 0);
            auto labelled = todayLabelled(s.sample->symbol, PaletteToken::sample, frame);
            labelled.lines->addWidget(
                plainLabel(s.sample->heading, text::callout, PaletteToken::text, QFont::DemiBold, false, labelled.box));
            labelled.lines->addWidget(plainLabel(s.sample->sentence, text::footnote, PaletteToken::textSecondary,
                                                 QFont::Normal, true, labelled.box));
            column->addWidget(labelled.box);
            return frame;
        }
        case TodayBlock::sources: {
            auto* frame = todayTinted("sourcesPanel", PaletteToken::caution, body_);
            auto* column = todayColumn(frame, 8);
            for (const auto& row : s.sources) {
                auto labelled = todayLabelled(row.symbol, row.tone, frame);
                labelled.lines->addWidget(todayNamed(
                    plainLabel(row.title, text::callout, PaletteToken::text, QFont::Normal, true, labelled.box),
                    "sourceTitle"));
                if (row.recovery)
                    labelled.lines->addWidget(plainLabel(*row.recovery, text::footnote, PaletteToken::textSecondary,
                                                         QFont::Normal, true, labelled.box));
                labelled.box->setProperty("source", todayText(row.name));
                column->addWidget(labelled.box);
            }
            return frame;
        }
        case TodayBlock::meetingPrepSlot: return slot(Slot::meetingPrep);
        case TodayBlock::setupCardSlot: return slot(Slot::setupCard);
        case TodayBlock::missLedgerSlot: return slot(Slot::missLedgerFooter);
        case TodayBlock::dayCounts: return dayCounts();
        case TodayBlock::heldBackNote:
            return heldBackNote(*s.heldBackNote, [this] { screen_.toggleHeld(); }, body_);
        case TodayBlock::filterAndSections: return filterAndSections();
        case TodayBlock::companyEmpty: return todayMessageCard("companyEmpty", *s.companyEmpty, body_);
        case TodayBlock::heldBackList: {
            auto* box = new QWidget(body_);
            box->setObjectName(QStringLiteral("heldBackList"));
            auto* column = todayColumn(box, 13, 0);
            column->addWidget(heldBackHeading(s.heldBackList->heading, box));
            column->addWidget(cardList("held", s.heldBackList->cards));
            return box;
        }
        case TodayBlock::emptyState: return todayMessageCard("emptyState", *s.empty, body_);
        case TodayBlock::corrections: {
            auto* frame = todayTinted("correctionsCard", PaletteToken::surface, body_);
            frame->setStyleSheet(QStringLiteral("QFrame#correctionsCard { background: %1; border-radius: 10px; }")
                                     .arg(css(PaletteToken::surface)));
            auto* column = todayColumn(frame, 8);
            column->addWidget(sectionHeader(s.corrections->title, s.corrections->subtitle, frame));
            for (const auto& row : s.corrections->rows) {
                auto* line = new QHBoxLayout;
                line->setSpacing(8);
                line->addWidget(plainLabel(row.time, text::caption, PaletteToken::textTertiary, QFont::Normal, false, frame),
                                0, Qt::AlignTop);
                line->addWidget(todayNamed(plainLabel(row.summary, text::callout, PaletteToken::text, QFont::Normal, true,
                                                      frame),
                                           "correctionSummary"),
                                1);
                column->addLayout(line);
            }
            return frame;
        }
    }
    return nullptr;
}

QWidget* TodayView::slot(Slot which) {
    if (auto made = slotWidgets_.find(which); made != slotWidgets_.end()) return made->second;
    const auto& fill = fillOf(which);
    QWidget* made = fill ? fill() : nullptr;
    if (made && standsAlone(which)) {
        made->setParent(body_);
        made->hide();
    } else if (made) {
        made->setParent(shelf_);
    }
    slotWidgets_[which] = made;
    return made;
}

void TodayView::fitToColumn(QWidget* block) {
    // A block shown at another width lays out its lines for that width
    // first, then again for the column's.
    if (!body_->isVisible()) return;
    if (block->width() != body_->width()) block->resize(body_->width(), block->height());
    if (auto* layout = block->layout()) layout->activate();
}

const std::function<QWidget*()>& TodayView::fillOf(Slot which) const {
    return which == Slot::meetingPrep ? w_.areaSlots.meetingPrep
           : which == Slot::setupCard ? w_.areaSlots.setupCard
           : which == Slot::focusCard ? w_.areaSlots.focusCard
           : which == Slot::musicRow  ? w_.areaSlots.musicRow
                                      : w_.areaSlots.missLedgerFooter;
}

bool TodayView::slotStillToMake(TodayBlock b) const {
    auto unmade = [this](Slot which) { return fillOf(which) && !slotWidgets_.count(which); };
    switch (b) {
        case TodayBlock::meetingPrepSlot: return unmade(Slot::meetingPrep);
        case TodayBlock::setupCardSlot: return unmade(Slot::setupCard);
        case TodayBlock::missLedgerSlot: return unmade(Slot::missLedgerFooter);
        case TodayBlock::dayCounts: return unmade(Slot::focusCard) || unmade(Slot::musicRow);
        default: return false;
    }
}

bool TodayView::standsAlone(Slot which) { return which != Slot::focusCard && which != Slot::musicRow; }

QWidget* TodayView::dayCounts() {
    const auto& c = *shown_.counts;
    auto* box = new QWidget(body_);
    box->setObjectName(QStringLiteral("dayCounts"));
    auto* column = todayColumn(box, 18, 0);
    auto* stats = new QHBoxLayout;
    stats->setSpacing(13);
    for (const auto& cell : c.stats) {
        auto* s = stat(cell.value, cell.label, cell.tone, cell.isMuted, box);
        s->setObjectName(QStringLiteral("stat:") + todayText(cell.label));
        s->setProperty("tone", QString::fromUtf8(theme::name(cell.isMuted ? PaletteToken::textTertiary : cell.tone).data()));
        stats->addWidget(s, 1, Qt::AlignTop);
    }
    column->addLayout(stats);
    if (c.companyFootnote)
        column->addWidget(todayNamed(plainLabel(*c.companyFootnote, text::footnote, PaletteToken::textTertiary,
                                                QFont::Normal, true, box),
                                     "countsFootnote"));
    if (auto* focus = slot(Slot::focusCard)) column->addWidget(focus);
    if (auto* music = slot(Slot::musicRow)) column->addWidget(music);
    if (c.next) {
        auto* next = new QWidget(box);
        next->setObjectName(QStringLiteral("todayNext"));
        auto* nextColumn = todayColumn(next, 8, 0);
        nextColumn->addWidget(rule(c.next->rule, next));
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 2, 0, 0);
        row->setSpacing(13);
        row->addWidget(
            todayNamed(plainLabel(c.next->time, 15, PaletteToken::goldBright, QFont::Medium, false, next), "nextTime"), 0,
            Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(todayNamed(
            plainLabel(c.next->title, text::title3, PaletteToken::text, QFont::Medium, true, next), "nextTitle"));
        if (c.next->detail)
            texts->addWidget(
                plainLabel(*c.next->detail, text::footnote, PaletteToken::textSecondary, QFont::Normal, true, next));
        row->addLayout(texts, 1);
        if (c.next->countdown) {
            auto* countdown = todayNamed(
                plainLabel(*c.next->countdown, text::caption, c.next->countdownTone, QFont::Normal, false, next),
                "nextCountdown");
            countdown->setProperty("tone", QString::fromUtf8(theme::name(c.next->countdownTone).data()));
            row->addWidget(countdown, 0, Qt::AlignTop);
        }
        nextColumn->addLayout(row);
        column->addWidget(next);
    }
    return box;
}

QWidget* TodayView::filterAndSections() {
    auto* box = new QWidget(body_);
    box->setObjectName(QStringLiteral("filterAndSections"));
    auto* column = todayColumn(box, 8, 0);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(5);
    // One style sheet for every chip and its dot, each picked out by its
    // level, rather than one a widget; set before the chips are made, since
    // setting it later would work out their style again.
    auto levelOf = [](const LevelChipState& c) {
        return todayText(c.level ? std::string(rawValue(*c.level)) : std::string("all"));
    };
    QString chipStyles;
    for (const auto& c : shown_.chips) {
        const QString tone = c.level ? css(c.tint) : css(PaletteToken::textSecondary);
        const QString toned = c.level ? css(c.tint, 0.18) : css(PaletteToken::textSecondary, 0.18);
        const QString edge = c.level ? css(c.tint, 0.5) : css(PaletteToken::textSecondary, 0.5);
        chipStyles += QStringLiteral("QPushButton#levelChip[level=\"%1\"] { background: %2; border: 1px solid %3; "
                                     "border-radius: 5px; padding: 5px 8px; }\n")
                          .arg(levelOf(c), c.isSelected ? toned : QStringLiteral("transparent"),
                               c.isSelected ? edge : css(PaletteToken::textSecondary, 0.2));
        if (c.hasDot)
            chipStyles += QStringLiteral("QFrame#levelChipDot[level=\"%1\"] { background: %2; border-radius: 3px; }\n")
                              .arg(levelOf(c), tone);
    }
    box->setStyleSheet(chipStyles);
    for (const auto& c : shown_.chips) {
        auto* button = new QPushButton(box);
        button->setObjectName(QStringLiteral("levelChip"));
        button->setProperty("level", levelOf(c));
        button->setProperty("selected", c.isSelected);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(plainToolTip(c.help));
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(5);
        if (c.hasDot) {
            auto* dot = new QFrame(button);
            dot->setObjectName(QStringLiteral("levelChipDot"));
            dot->setProperty("level", levelOf(c));
            dot->setFixedSize(6, 6);
            row->addWidget(dot);
        }
        auto* title = plainLabel(c.title, text::callout, PaletteToken::text, QFont::Normal, false, button);
        auto* count = todayNamed(
            plainLabel(std::to_string(c.count), text::caption, PaletteToken::textSecondary, QFont::Normal, false, button),
            "chipCount");
        for (auto* l : {title, count}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(title);
        row->addWidget(count);
        button->setMinimumSize(row->sizeHint());
        const auto level = c.level;
        connect(button, &QPushButton::clicked, this, [this, level] { screen_.tapChip(level); });
        chips->addWidget(button);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    if (shown_.filterDescription)
        column->addWidget(todayNamed(
            plainLabel(*shown_.filterDescription, text::caption, PaletteToken::textTertiary, QFont::Normal, false, box),
            "filterDescription"));
    auto* sections = new QVBoxLayout;
    sections->setSpacing(26);
    for (const auto& section : shown_.sections) {
        auto* block = new QWidget(box);
        block->setObjectName(QStringLiteral("briefSection"));
        block->setProperty("section", QString::fromUtf8(rawValue(section.section).data()));
        auto* inner = todayColumn(block, 13, 0);
        inner->addWidget(rule(section.title, block));
        inner->addWidget(cardList(std::string(rawValue(section.section)), section.cards));
        sections->addWidget(block);
    }
    column->addSpacing(5);
    column->addLayout(sections);
    return box;
}

FittedListView* TodayView::cardList(const std::string& key, const std::vector<BriefItemCardState>& cards) {
    auto*& list = lists_[key];
    if (!list) {
        auto* model = new BriefCardListModel(briefItemCardText);
        BriefItemCardDelegate* delegate = nullptr;
        list = briefItemList(model, delegate);
        list->setProperty("section", QString::fromStdString(key));
        delegate->onAction = [this](const BriefItemCardState& card, BriefItemCardDelegate::Action action) {
            act(card, static_cast<int>(action));
        };
    }
    auto* model = static_cast<BriefCardListModel*>(list->model());
    // The current card stays current when its row moves.
    const auto* before = BriefCardListModel::row(list->currentIndex());
    const std::string currentID = before ? before->id : std::string();
    model->setRows(cards);
    if (!currentID.empty()) {
        const auto& rows = model->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == currentID) {
                if (list->currentIndex().row() != static_cast<int>(i)) {
                    // Without scrolling to it: the list stays where it is.
                    list->setAutoScroll(false);
                    list->setCurrentIndex(model->index(static_cast<int>(i)));
                    list->setAutoScroll(true);
                }
                break;
            }
    }
    return list;
}

void TodayView::act(const BriefItemCardState& card, int action) {
    const auto which = static_cast<BriefItemCardDelegate::Action>(action);
    if (which == BriefItemCardDelegate::Action::reasoning) {
        screen_.toggleRationale(card.id);
        return;
    }
    for (const auto& item : w_.briefs.brief().items)
        if (item.id.rawValue == card.id) {
            const BriefItem copy = item;
            if (which == BriefItemCardDelegate::Action::promote)
                screen_.promote(copy);
            else
                screen_.demote(copy);
            return;
        }
}

}  // namespace orvel::views
