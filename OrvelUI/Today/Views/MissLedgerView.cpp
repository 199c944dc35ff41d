/*
 * Shows what was held back over a day or a week, and lets a judgement be marked as wrong. The
 * constructor builds the header and scroll area once; what lies under `content_` is cleared and
 * built again by render from the model's state. Showing the dialog, picking another window and
 * marking a judgement all go to the model, and its notification brings the result back through a
 * queued render. The clock is read at each request, so a sheet left open past midnight asks with
 * the current time.
 */
#include "OrvelUI/Today/Views/MissLedgerView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QLabel* ledgerNamed(QLabel* label, const char* name) {
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Appends an empty card to `into` and returns the column inside it, which the caller fills. The
// frame becomes a child of the widget that `into` lays out.
QVBoxLayout* ledgerCard(QVBoxLayout* into, const char* name, int spacing) {
    auto* frame = card();
    frame->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(spacing);
    into->addWidget(frame);
    return column;
}

QLabel* ledgerSecondary(const std::string& text) {
    return plainLabel(text, text::callout, PaletteToken::textSecondary, QFont::Normal, true);
}

}  // namespace

MissLedgerView::MissLedgerView(MissLedgerModel& model, BriefModel& briefs, std::shared_ptr<const Clock> clock,
                               Calendar calendar, QWidget* parent)
    : QDialog(parent), model_(model), briefs_(briefs), clock_(std::move(clock)), calendar_(std::move(calendar)) {
    setObjectName(QStringLiteral("missLedgerSheet"));
    setWindowTitle(QStringLiteral("What Orvel held back"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(560, 460);
    resize(760, 620);
    setStyleSheet(QStringLiteral("QDialog#missLedgerSheet { background: %1; }").arg(css(PaletteToken::background)));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(13, 13, 13, 13);
    header->setSpacing(8);
    header->addWidget(plainLabel("What Orvel held back", text::title3, PaletteToken::text, QFont::Medium));
    header->addStretch(1);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // Each button carries its window's raw value in a property, which render compares with the
    // model's window to decide the check.
    for (auto window : {MissLedgerWindow::today, MissLedgerWindow::week}) {
        auto* b = new QPushButton(QString::fromStdString(displayName(window)));
        b->setObjectName(QStringLiteral("missLedgerWindow"));
        b->setProperty("window", QString::fromStdString(rawValue(window)));
        b->setCheckable(true);
        b->setFixedWidth(100);
        b->setFont(views::font(text::footnote));
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; padding: 3px; } "
                                        "QPushButton:checked { color: %4; background: %5; }")
                             .arg(css(PaletteToken::textSecondary), css(PaletteToken::surface), css(PaletteToken::hairline),
                                  css(PaletteToken::background), css(PaletteToken::gold)));
        // A checkable button flips itself before `clicked` arrives. With today showing, a click on
        // "Today" has just unchecked it though the window is unchanged, so render puts the check
        // back and nothing is loaded. For the other button, the window is set before loading
        // because load passes only the time and the calendar.
        QObject::connect(b, &QPushButton::clicked, this, [this, window] {
            if (model_.state().window == window) {
                render();
                return;
            }
            model_.setWindow(window);
            load();
        });
        segments->addWidget(b);
        windowButtons_.push_back(b);
    }
    header->addLayout(segments);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("missLedgerDone"));
    done->setDefault(true);
    done->setFont(views::font(text::footnote));
    QObject::connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    outer->addLayout(header);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(css(PaletteToken::hairline)));
    outer->addWidget(divider);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(22, 22, 22, 22);
    auto* holder = new QWidget;
    holder->setMaximumWidth(720);
    content_ = new QVBoxLayout(holder);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(26);
    // The 1:100:1 stretch gives the holder nearly all the width until its 720 limit, then splits
    // the rest evenly: with 1156 to share, it stops at 720 and each side gets about 218.
    centring->addStretch(1);
    centring->addWidget(holder, 100);
    centring->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    // Drawing waits for the event loop because a change may come from within a click on a button
    // that render itself removes. `queued_` lets a run of changes share one drawing, and is
    // cleared first so that a change made during render queues a fresh one.
    auto queue = [this] {
        if (queued_) return;
        queued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                queued_ = false;
                render();
            },
            Qt::QueuedConnection);
    };
    subscription_ = model_.subscribe([queue](const MissLedgerState&) { queue(); });
    render();
}

// Runs at each showing, not just the first, so a dialog hidden and opened again asks for fresh
// figures.
void MissLedgerView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    load();
}

// Returns nothing to draw from: the outcome is read from the model's state at the render its
// notification queues.
void MissLedgerView::load() { model_.load(clock_->now(), calendar_); }

// The states are tried in order: a failure hides any ledger the model may still hold, then a
// missing ledger gets its own message, and only then are the ledger's cards built. Each way out
// adds a closing stretch, which keeps the cards at the top of a tall sheet.
void MissLedgerView::render() {
    const auto& s = model_.state();
    // setChecked emits `toggled` but not `clicked`, so setting the checks here cannot start
    // another load.
    for (auto* b : windowButtons_) b->setChecked(b->property("window").toString().toStdString() == rawValue(s.window));
    clearLayout(content_);

    if (s.failure) {
        auto* column = ledgerCard(content_, "missLedgerFailure", 8);
        column->addWidget(plainLabel(s.failure->summary, text::title3, PaletteToken::text, QFont::Medium, true));
        column->addWidget(ledgerSecondary(s.failure->recoveryAction.value_or("")));
        content_->addStretch(1);
        return;
    }
    if (!s.ledger) {
        content_->addWidget(ledgerNamed(ledgerSecondary("Orvel has not been able to open the journal yet."),
                                        "missLedgerNotOpen"));
        content_->addStretch(1);
        return;
    }
    const auto& ledger = *s.ledger;

    auto* head = ledgerCard(content_, "missLedgerHeadline", 8);
    head->addWidget(plainLabel(ledger.headline(), text::title2, PaletteToken::text, QFont::Medium, true));
    if (auto sub = ledger.subheadline()) head->addWidget(ledgerSecondary(*sub));
    if (s.lastCorrection) {
        auto* note = plainLabel(*s.lastCorrection, text::callout, PaletteToken::text, QFont::Normal, true);
        note->setObjectName(QStringLiteral("missLedgerCorrection"));
        note->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 8px; }")
                                .arg(css(PaletteToken::surfaceRaised)));
        head->addWidget(note);
    }
    // An empty ledger does not end the drawing: the sections below still test their own lists.
    if (ledger.isEmpty())
        head->addWidget(ledgerSecondary(
            "That is either a quiet stretch or a stretch Orvel could not see much of. Both look like this."));

    if (!ledger.boundaries.empty()) {
        auto* column = ledgerCard(content_, "missLedgerBoundaries", 8);
        column->addWidget(plainLabel("Held inside a boundary", text::body, PaletteToken::text, QFont::DemiBold));
        column->addWidget(ledgerSecondary("Counted and not named, because naming it here would be the leak the "
                                          "boundary prevented. There is nothing to argue with: this is Orvel working."));
        for (const auto& b : ledger.boundaries) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            auto* count = plainLabel(std::to_string(b.count), text::body, PaletteToken::text, QFont::Medium);
            // A minimum width with right alignment makes the counts end on one edge, so 3 and 12
            // line up by their last digit while the number fits in 28 pixels.
            count->setMinimumWidth(28);
            count->setAlignment(Qt::AlignRight | Qt::AlignTop);
            row->addWidget(count);
            row->addWidget(ledgerSecondary(sentence(b.cause)), 1);
            column->addLayout(row);
        }
    }
    if (!ledger.muffled.empty()) {
        auto* column = ledgerCard(content_, "missLedgerMuffled", 8);
        column->addWidget(plainLabel("Said, but maybe not heard", text::body, PaletteToken::text, QFont::DemiBold));
        if (auto line = ledger.muffledSentence()) column->addWidget(ledgerSecondary(*line));
        for (const auto& m : ledger.muffledNewestFirst()) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(plainLabel(m.label, text::callout, PaletteToken::text, QFont::Normal, true), 1);
            row->addWidget(plainLabel(formatShortTime(m.at, calendar_), text::caption, PaletteToken::textTertiary));
            column->addLayout(row);
        }
    }
    if (const auto blind = ledger.blindSpots(); !blind.empty()) {
        auto* column = ledgerCard(content_, "missLedgerBlind", 8);
        column->addWidget(plainLabel("Orvel could not see", text::body, PaletteToken::text, QFont::DemiBold));
        column->addWidget(ledgerSecondary("Not a decision. Orvel never formed a view about any of this, so it cannot "
                                          "tell you whether anything was there."));
        for (const auto& source : blind) column->addWidget(ledgerSecondary("\u2022 " + source));
    }
    if (const auto arguable = ledger.arguable(); !arguable.empty()) {
        auto* column = ledgerCard(content_, "missLedgerJudgments", 13);
        auto* title = new QVBoxLayout;
        title->setSpacing(2);
        title->addWidget(plainLabel("Orvel decided not to interrupt you", text::body, PaletteToken::text, QFont::DemiBold));
        title->addWidget(ledgerSecondary("These are the calls it could have got wrong."));
        column->addLayout(title);
        const auto& brief = briefs_.brief();
        for (const auto& j : arguable) {
            auto* rowWidget = new QWidget;
            rowWidget->setObjectName(QStringLiteral("missLedgerJudgment"));
            auto* row = new QHBoxLayout(rowWidget);
            row->setContentsMargins(0, 2, 0, 2);
            row->setSpacing(13);
            // This local hides the namespace `text` for plain uses only: before `::` the compiler
            // looks for namespaces and types and skips variables, so `text::callout` below still
            // reaches the namespace.
            auto* text = new QVBoxLayout;
            text->setSpacing(2);
            text->addWidget(plainLabel(j.label, text::callout, PaletteToken::text, QFont::Medium, true));
            text->addWidget(plainLabel(j.cause.sentence(), text::caption, PaletteToken::textSecondary, QFont::Normal, true));
            row->addLayout(text, 1);
            // A judgement is listed either way, but the button needs an item that missLedgerItem
            // finds for it in the brief read above.
            if (auto item = missLedgerItem(j, brief)) {
                auto* button = new QPushButton(QStringLiteral("Should have reached me"));
                button->setObjectName(QStringLiteral("shouldHaveReachedMe"));
                button->setFont(views::font(text::footnote));
                // The item is copied because the brief may be replaced before the click. The
                // correction is made in the callback given to load rather than on the next line,
                // so nothing here assumes the load is over when the call returns; the time is read
                // again at that point. Each click sends the level `important`.
                QObject::connect(button, &QPushButton::clicked, this, [this, item = *item] {
                    model_.load(clock_->now(), calendar_, [this, item] {
                        model_.shouldHaveReachedMe(item, InterruptionLevel::important, clock_->now());
                    });
                });
                row->addWidget(button, 0, Qt::AlignTop);
            }
            column->addWidget(rowWidget);
        }
    }
    content_->addStretch(1);
}

// An empty `open` is accepted: the link is drawn all the same and a click does nothing. The button
// is also the connection's context, so the callback lives as long as the button does.
QPushButton* missLedgerFooter(std::function<void()> open, QWidget* parent) {
    auto* button = new QPushButton(symbolGlyph("eye.slash") + QStringLiteral("  See what Orvel held back"), parent);
    button->setObjectName(QStringLiteral("missLedgerFooter"));
    button->setProperty("symbol", QStringLiteral("eye.slash"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(views::font(text::callout));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 0; }")
                              .arg(css(PaletteToken::textSecondary)));
    button->setToolTip(plainToolTip("Everything Orvel decided not to say today, and why."));
    QObject::connect(button, &QPushButton::clicked, button, [open = std::move(open)] {
        if (open) open();
    });
    return button;
}

}  // namespace orvel::views
