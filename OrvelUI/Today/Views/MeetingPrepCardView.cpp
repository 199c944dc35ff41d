/*
 * Draws the card for a meeting about to start and keeps it in step with the meeting prep model.
 * The free function turns a finished card state into a widget tree once and holds no link to the
 * model; the slot turns the current dossier into such a state, clears the old card and builds
 * another. Model changes reach the slot through a queued call, so several in one turn of the event
 * loop cost one drawing.
 */
#include "OrvelUI/Today/Views/MeetingPrepCardView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

// Hands the same label back, so that naming it fits inside an addWidget call.
QLabel* prepNamed(QLabel* label, const char* name) {
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

// The parts are made without a parent: once their layouts hang from the frame's own column, Qt
// makes the frame their parent, and they are deleted with it. Optional sections are left out
// whole, heading included, while "In the room" stands even when `people` is empty.
QFrame* meetingPrepCard(const MeetingPrepCardState& card, std::function<void()> onTakeNotes, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("meetingPrepCard"));
    // The selector names this one frame because QLabel is itself a QFrame: a bare QFrame rule
    // would give the labels inside the same border and background.
    frame->setStyleSheet(QStringLiteral("QFrame#meetingPrepCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(css(PaletteToken::surfaceRaised), css(PaletteToken::gold, 0.35)));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(13);

    auto* header = new QVBoxLayout;
    header->setSpacing(5);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(eyebrow("Before this starts"));
    top->addStretch(1);
    top->addWidget(prepNamed(plainLabel(card.timeLabel, text::caption, PaletteToken::goldBright), "meetingPrepTime"));
    header->addLayout(top);
    header->addWidget(
        prepNamed(plainLabel(card.title, text::title3, PaletteToken::text, QFont::DemiBold, true), "meetingPrepTitle"));
    if (card.location)
        header->addWidget(plainLabel(*card.location, text::footnote, PaletteToken::textSecondary, QFont::Normal, true));
    column->addLayout(header);

    auto* room = new QVBoxLayout;
    room->setSpacing(8);
    room->addWidget(rule("In the room"));
    for (const auto& person : card.people) {
        auto* block = new QVBoxLayout;
        block->setSpacing(3);
        auto* row = new QHBoxLayout;
        row->setSpacing(5);
        row->addWidget(prepNamed(plainLabel(person.name, text::callout, PaletteToken::text, QFont::Medium), "meetingPrepPerson"));
        for (const auto& c : person.chips) row->addWidget(chip(c));
        row->addStretch(1);
        block->addLayout(row);
        for (const auto& line : person.messageLines)
            block->addWidget(prepNamed(plainLabel(line, text::footnote, PaletteToken::textSecondary, QFont::Normal, true),
                                       "meetingPrepMessage"));
        room->addLayout(block);
    }
    column->addLayout(room);

    if (!card.open.empty()) {
        auto* open = new QVBoxLayout;
        open->setSpacing(8);
        open->addWidget(rule("Open with them"));
        for (const auto& a : card.open) {
            auto* row = new QHBoxLayout;
            row->setSpacing(5);
            // The title takes the spare width, so a due label, when there is one, ends at the
            // right edge.
            row->addWidget(prepNamed(plainLabel(a.title, text::footnote, PaletteToken::text, QFont::Normal, true),
                                     "meetingPrepOpen"),
                           1);
            if (a.due)
                row->addWidget(plainLabel(*a.due, text::caption,
                                          a.isOverdue ? PaletteToken::caution : PaletteToken::textSecondary));
            open->addLayout(row);
        }
        column->addLayout(open);
    }
    if (!card.memory.empty()) {
        auto* memory = new QVBoxLayout;
        memory->setSpacing(8);
        memory->addWidget(rule("What Orvel remembers"));
        for (const auto& r : card.memory) {
            auto* block = new QVBoxLayout;
            block->setSpacing(1);
            block->addWidget(prepNamed(plainLabel(r.title, text::footnote, PaletteToken::text, QFont::Medium, true),
                                       "meetingPrepMemory"));
            block->addWidget(plainLabel(r.updated, text::caption2, PaletteToken::textTertiary));
            memory->addLayout(block);
        }
        column->addLayout(memory);
    }
    if (card.nothingOnFile)
        column->addWidget(prepNamed(
            plainLabel(*card.nothingOnFile, text::footnote, PaletteToken::textSecondary, QFont::Normal, true),
            "meetingPrepNothing"));
    // Both conditions count: the state must offer notes and there must be something to call, since
    // calling an empty std::function throws std::bad_function_call.
    if (card.offersNotes && onTakeNotes) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 5, 0, 0);
        row->setSpacing(8);
        auto* notes = linkButton(symbolGlyph("square.and.pencil").toStdString() + "  Take notes", text::callout);
        notes->setObjectName(QStringLiteral("meetingPrepTakeNotes"));
        notes->setProperty("symbol", QStringLiteral("square.and.pencil"));
        notes->setToolTip(plainToolTip("Opens a note attached to this meeting. Restricted \u2014 it stays on this device."));
        // The button is both sender and context, so the connection and the callback it owns go
        // when the button does.
        QObject::connect(notes, &QPushButton::clicked, notes, [onTakeNotes = std::move(onTakeNotes)] { onTakeNotes(); });
        row->addWidget(notes);
        row->addWidget(plainLabel("Afterwards, Orvel can read them for what you promised.", text::caption2,
                                  PaletteToken::textTertiary));
        row->addStretch(1);
        column->addLayout(row);
    }
    column->addWidget(plainLabel(meetingPrepFooter, text::caption2, PaletteToken::textTertiary, QFont::Normal, true));
    return frame;
}

}  // namespace orvel::views

namespace orvel::views {

MeetingPrepSlot::MeetingPrepSlot(MeetingPrepModel& model, BriefModel& briefs, Calendar calendar,
                                 std::function<void(const MeetingDossier&)> onTakeNotes, QWidget* parent)
    : QWidget(parent),
      model_(model),
      briefs_(briefs),
      calendar_(std::move(calendar)),
      onTakeNotes_(std::move(onTakeNotes)),
      column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("meetingPrepSlot"));
    column_->setContentsMargins(0, 0, 0, 0);
    // Only the first change of a burst queues a drawing: three changes before the event loop runs
    // again give one render. The flag drops before render, so a change announced while drawing
    // queues another instead of being lost. With `this` as context, Qt discards the call if the
    // slot is deleted first.
    subscription_ = model_.subscribe([this](const MeetingPrepState&) {
        if (queued_) return;
        queued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                queued_ = false;
                render();
            },
            Qt::QueuedConnection);
    });
    render();
}

void MeetingPrepSlot::render() {
    clearLayout(column_);
    const auto& dossier = model_.dossier();
    setVisible(dossier.has_value());
    if (!dossier) return;
    auto card = presentMeetingPrepCard(*dossier, briefs_.offices(), onTakeNotes_ != nullptr, calendar_);
    std::function<void()> notes;
    // The dossier is copied into the callback, since `dossier` refers to the model's own state: a
    // click hands over the meeting this card was drawn for, even if the model has moved on by
    // then.
    if (onTakeNotes_) notes = [this, d = *dossier] { onTakeNotes_(d); };
    column_->addWidget(meetingPrepCard(card, std::move(notes)));
    updateGeometry();
}

}  // namespace orvel::views
