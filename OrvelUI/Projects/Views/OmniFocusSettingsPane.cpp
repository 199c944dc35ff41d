/*
 * Builds the OmniFocus settings pane from the state presentOmniFocusPane derives from the model
 * and the current time. Control runs in a circle: a click or a pick calls the model, the model's
 * notice queues a render, and render compares the new state with the one last drawn. Equal states
 * draw nothing, a change of the progress text alone rewrites one label, and anything else clears
 * the column and builds the cards afresh. So whatever must outlast a redraw belongs in the model,
 * not in a widget.
 */
#include "OrvelUI/Projects/Views/OmniFocusSettingsPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/PanePlace.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QVBoxLayout* cardColumn(QFrame* frame, int spacing) {
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(spacing);
    return column;
}

// The colours are written into the style sheet as the button is made, so it keeps them until the
// next rebuild. The :disabled rule gives the import button its other look while the plan has
// importEnabled off.
QPushButton* prominentButton(const std::string& title) {
    auto* button = new QPushButton(q(title));
    button->setFont(views::font(text::callout, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px; "
                                         "padding: 5px 12px; } QPushButton:disabled { color: %3; background: %4; }")
                              .arg(css(PaletteToken::background), css(PaletteToken::gold),
                                   css(PaletteToken::textTertiary), css(PaletteToken::surfaceRaised)));
    return button;
}

QComboBox* picker(const QString& name) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setFont(views::font(text::footnote));
    return box;
}

}  // namespace

// Draws once from the model as it stands, then subscribes, then loads, so that a change announced
// during the load finds the subscription in place. Several notices in a row may each queue a
// render; those that find the state unchanged return at once. The queued call has this pane as its
// context object, so Qt drops it if the pane is destroyed first.
OmniFocusSettingsPane::OmniFocusSettingsPane(OmniFocusImportModel& model, std::shared_ptr<const Clock> clock,
                                             QWidget* parent)
    : QWidget(parent), model_(model), clock_(std::move(clock)), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("omnifocusPane"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(26);
    render();
    subscription_ = model_.subscribe([this](const OmniFocusImportState&) {
        // After the call that changed the model has returned: a click may
        // come from a widget this redraw replaces.
        QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
    });
    model_.load();
}

// Makes the whole state first and only then touches widgets. The clock is read just here, so text
// that depends on the time changes only when something causes a render.
void OmniFocusSettingsPane::render() {
    auto pane = presentOmniFocusPane(model_, clock_->now());
    if (shown_ && *shown_ == pane) return;
    // The reader's progress moves after every file: only its line changes.
    if (shown_ && shown_->plan && pane.plan && shown_->plan->progress && pane.plan->progress) {
        // A copy of the drawn state takes the new progress text; if it then equals the new state,
        // nothing else differs. With "10 files" drawn and "11 files" arriving, the label is
        // rewritten; should importEnabled change as well, the comparison fails and the pane is
        // rebuilt. A progress text that appears or goes fails the outer test, as its label must be
        // made or removed.
        auto before = *shown_;
        before.plan->progress = pane.plan->progress;
        if (before == pane) {
            if (auto* line = findChild<QLabel*>(QStringLiteral("omnifocusProgress"))) {
                line->setText(q(*pane.plan->progress));
                // Without this, a state that returned to the earlier text would look already
                // drawn, and the label would keep the later one.
                shown_ = pane;
                return;
            }
        }
    }
    shown_ = pane;
    // Constructed before the column is cleared and destroyed as render returns, so its lifetime
    // spans the whole rebuild. The early returns above leave the widgets in place and do without
    // it.
    const PanePlace place(this);
    clearLayout(column_);

    auto* intro = new QVBoxLayout;
    intro->setSpacing(8);
    intro->addWidget(sectionHeader(pane.intro.title, pane.intro.subtitle));
    intro->addWidget(plainLabel(pane.introText, text::callout, PaletteToken::textSecondary, QFont::Normal, true));
    intro->addWidget(plainLabel(pane.introNote, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
    column_->addLayout(intro);

    if (pane.chooseText) {
        auto* c = card();
        auto* inner = cardColumn(c, 8);
        inner->addWidget(plainLabel(*pane.chooseText, text::callout, PaletteToken::textSecondary, QFont::Normal, true));
        auto* choose = prominentButton(pane.chooseButton);
        choose->setObjectName(QStringLiteral("omnifocusChoose"));
        connect(choose, &QPushButton::clicked, this, [this] { model_.chooseDatabase(); });
        inner->addWidget(choose, 0, Qt::AlignLeft);
        column_->addWidget(c);
    }

    if (pane.database) {
        auto* c = card(nullptr, PaletteToken::vital);
        auto* inner = cardColumn(c, 8);
        auto* top = new QHBoxLayout;
        top->addWidget(symbolLine("checkmark.seal", pane.database->title, PaletteToken::vital, text::body,
                                  QFont::DemiBold));
        top->addStretch(1);
        top->addWidget(chip({"Read only", PaletteToken::vital, false}));
        inner->addLayout(top);
        auto* path = plainLabel(pane.database->path, text::caption, PaletteToken::textTertiary, QFont::Normal, true);
        path->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), static_cast<int>(text::caption)));
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        path->setObjectName(QStringLiteral("omnifocusPath"));
        inner->addWidget(path);
        if (pane.database->freshness) {
            auto* fresh =
                plainLabel(*pane.database->freshness, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
            fresh->setObjectName(QStringLiteral("omnifocusFreshness"));
            inner->addWidget(fresh);
        }
        auto* change = linkButton(pane.database->changeButton, text::footnote);
        change->setObjectName(QStringLiteral("omnifocusChangeDatabase"));
        connect(change, &QPushButton::clicked, this, [this] { model_.chooseDatabase(); });
        inner->addWidget(change, 0, Qt::AlignLeft);
        column_->addWidget(c);
    }

    if (pane.plan) {
        using Line = OmniFocusPaneState::Plan::Line;
        const auto& plan = *pane.plan;
        auto* c = card();
        auto* inner = cardColumn(c, 8);
        inner->addWidget(eyebrow(plan.eyebrow));
        // Each case must set line, which is used straight after the switch; a new kind of line
        // needs its case here.
        QWidget* line = nullptr;
        switch (plan.line) {
            case Line::sentence:
                line = plainLabel(plan.text, text::callout, PaletteToken::text, QFont::Normal, true);
                break;
            case Line::imported:
                line = symbolLine("checkmark.circle", plan.text, PaletteToken::vital, text::callout, QFont::Normal, true);
                break;
            case Line::reading: {
                line = new QWidget;
                auto* row = new QHBoxLayout(line);
                row->setContentsMargins(0, 0, 0, 0);
                row->setSpacing(8);
                auto* spinner = new QProgressBar;
                // A range of 0 to 0 makes Qt show a busy indicator without a percentage; the pane
                // has no number to give it, only the progress text.
                spinner->setRange(0, 0);
                spinner->setTextVisible(false);
                spinner->setFixedSize(48, 6);
                row->addWidget(spinner);
                row->addWidget(plainLabel(plan.text, text::callout, PaletteToken::textSecondary));
                row->addStretch(1);
                break;
            }
            case Line::prompt:
                line = plainLabel(plan.text, text::callout, PaletteToken::textSecondary, QFont::Normal, true);
                break;
        }
        line->setObjectName(QStringLiteral("omnifocusPlanLine"));
        // The kinds of line are different widgets, a reading line being a bare QWidget with its
        // label inside, so the text is also kept as a property that can be read from each of them.
        line->setProperty("planText", q(plan.text));
        inner->addWidget(line);
        if (plan.progress) {
            auto* progress = plainLabel(*plan.progress, text::caption, PaletteToken::textSecondary);
            progress->setObjectName(QStringLiteral("omnifocusProgress"));
            inner->addWidget(progress);
        }
        if (plan.note) {
            auto* note = plainLabel(*plan.note, text::caption, PaletteToken::textTertiary, QFont::Normal, true);
            note->setObjectName(QStringLiteral("omnifocusPlanNote"));
            inner->addWidget(note);
        }
        auto* include = new QCheckBox(q(plan.includeTitle));
        include->setObjectName(QStringLiteral("omnifocusIncludeCompleted"));
        include->setFont(views::font(text::footnote));
        // Set before the connection below, so that drawing the box does not fire toggled.
        // Otherwise each rebuild with the box checked would call the model and ask for a preview.
        include->setChecked(plan.includeCompleted);
        connect(include, &QCheckBox::toggled, this, [this](bool on) {
            // The choice goes in before the preview is asked for, so that the preview is requested
            // under the new setting.
            model_.setIncludeCompleted(on);
            model_.preview();
        });
        inner->addWidget(include);
        inner->addWidget(plainLabel(plan.includeNote, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        inner->addSpacing(5);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(13);
        auto* previewButton = new QPushButton(q(plan.previewTitle));
        previewButton->setObjectName(QStringLiteral("omnifocusPreview"));
        previewButton->setFont(views::font(text::callout));
        connect(previewButton, &QPushButton::clicked, this, [this] { model_.preview(); });
        auto* importButton = prominentButton(plan.importTitle);
        importButton->setObjectName(QStringLiteral("omnifocusImport"));
        importButton->setEnabled(plan.importEnabled);
        connect(importButton, &QPushButton::clicked, this, [this] { model_.performImport(); });
        buttons->addWidget(previewButton);
        buttons->addWidget(importButton);
        buttons->addStretch(1);
        inner->addLayout(buttons);
        column_->addWidget(c);
    }

    if (pane.foldersHeading) {
        auto* folders = new QVBoxLayout;
        folders->setSpacing(13);
        auto* heading = sectionHeader(pane.foldersHeading->title, pane.foldersHeading->subtitle);
        // The last label found is taken for the subtitle, and only where there are at least two,
        // so a heading with a title alone does not get the subtitle's name.
        if (const auto labels = heading->findChildren<QLabel*>(); labels.size() > 1)
            labels.back()->setObjectName(QStringLiteral("omnifocusFoldersSubtitle"));
        folders->addWidget(heading);
        for (const auto& row : pane.folders) {
            auto* c = card();
            c->setObjectName(QStringLiteral("card"));
            c->setProperty("folder", q(row.folderName));
            auto* inner = cardColumn(c, 8);
            auto* top = new QHBoxLayout;
            top->setSpacing(8);
            auto* glyph = plainLabel("", text::caption, PaletteToken::textTertiary);
            glyph->setText(symbolGlyph("folder"));
            glyph->setProperty("symbol", QStringLiteral("folder"));
            top->addWidget(glyph);
            auto* name = plainLabel(row.folderName, text::body, PaletteToken::text, QFont::DemiBold);
            name->setObjectName(QStringLiteral("omnifocusFolder:") + q(row.folderName));
            top->addWidget(name);
            if (row.unclassified) {
                auto* u = chip(*row.unclassified);
                u->setProperty("unclassified", true);
                top->addWidget(u);
            }
            top->addStretch(1);
            top->addWidget(chip(row.egress));
            inner->addLayout(top);

            auto* pickers = new QHBoxLayout;
            pickers->setSpacing(13);
            auto* officeColumn = new QVBoxLayout;
            officeColumn->setSpacing(2);
            officeColumn->addWidget(eyebrow("Office"));
            auto* office = picker(QStringLiteral("folderOffice"));
            // Items go in by the order of officeOptions, so a combo box index is also an index
            // into that vector; the handler relies on it.
            for (const auto& [o, title] : row.officeOptions) office->addItem(q(title));
            // Filling the box and choosing the index can both change the current index, so they
            // come before connect; after it, a redraw would classify the folder again.
            office->setCurrentIndex(static_cast<int>(row.officeIndex));
            // The handler keeps its own copy of the row: pane is a local of render and is gone by
            // the time anyone picks an office.
            connect(office, &QComboBox::currentIndexChanged, this, [this, row](int i) {
                // Qt reports -1 when no item is current. With three options, 0 to 2 pass, while -1
                // and 3 are dropped before the index is used.
                if (i < 0 || static_cast<std::size_t>(i) >= row.officeOptions.size()) return;
                // classify takes office and sensitivity together, so the one not being picked is
                // sent as this card was drawn with it.
                model_.classify(row.folderName, row.officeOptions[static_cast<std::size_t>(i)].first, row.sensitivity);
            });
            officeColumn->addWidget(office);
            auto* sensitivityColumn = new QVBoxLayout;
            sensitivityColumn->setSpacing(2);
            sensitivityColumn->addWidget(eyebrow("May leave this device?"));
            auto* sensitivity = picker(QStringLiteral("folderSensitivity"));
            for (const auto& [s, title] : row.sensitivityOptions) sensitivity->addItem(q(title));
            sensitivity->setCurrentIndex(static_cast<int>(row.sensitivityIndex));
            connect(sensitivity, &QComboBox::currentIndexChanged, this, [this, row](int i) {
                if (i < 0 || static_cast<std::size_t>(i) >= row.sensitivityOptions.size()) return;
                model_.classify(row.folderName, row.office, row.sensitivityOptions[static_cast<std::size_t>(i)].first);
            });
            sensitivityColumn->addWidget(sensitivity);
            pickers->addLayout(officeColumn, 1);
            pickers->addLayout(sensitivityColumn, 1);
            inner->addLayout(pickers);
            inner->addWidget(plainLabel(row.consequence, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
            folders->addWidget(c);
        }
        column_->addLayout(folders);
    }

    if (pane.failure) {
        auto* c = card(nullptr, PaletteToken::alarm);
        c->setProperty("failureCard", true);
        auto* inner = cardColumn(c, 5);
        auto* summary = symbolLine("exclamationmark.octagon.fill", pane.failure->first, PaletteToken::alarm,
                                   text::callout, QFont::Medium, true);
        summary->setObjectName(QStringLiteral("omnifocusFailure"));
        inner->addWidget(summary);
        if (!pane.failure->second.empty())
            inner->addWidget(plainLabel(pane.failure->second, text::footnote, PaletteToken::textSecondary,
                                        QFont::Normal, true));
        auto* dismiss = linkButton("Dismiss", text::footnote);
        dismiss->setObjectName(QStringLiteral("omnifocusDismiss"));
        // Dismissing only tells the model; the card goes at the next render whose state has no
        // failure.
        connect(dismiss, &QPushButton::clicked, this, [this] { model_.dismissOutcome(); });
        inner->addWidget(dismiss, 0, Qt::AlignLeft);
        column_->addWidget(c);
    }
    // Takes the spare height, so the cards stay at the top when the pane is taller than they need.
    column_->addStretch(1);
}

}  // namespace orvel::views
