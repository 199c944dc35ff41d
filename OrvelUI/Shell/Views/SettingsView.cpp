/*
 * Builds the settings screen: a row of tabs over one pane at a time, with the vault and authority
 * panes drawn here. The chosen pane is kept in `frame_`, not in the tab bar: a click goes to
 * `frame_.select`, and the frame's subscription brings the new state to `showPane`, which swaps
 * the widget under the tabs. Navigator changes reach the same path through `followFocus`. The
 * presenters supply the texts and the functions here only lay them out. The vault pane also
 * subscribes to the services and redraws itself whole on each state they report.
 */
#include "OrvelUI/Shell/Views/SettingsView.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

#include "OrvelUI/Shell/VaultPanePresenter.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/PanePlace.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

// The box joins `parent` before anything is put in it, so the caller only fills it. `parent`'s own
// spacing separates sections, while `spacing` applies inside this one.
QVBoxLayout* sectionBox(QVBoxLayout* parent, int spacing) {
    auto* box = new QVBoxLayout;
    box->setSpacing(spacing);
    parent->addLayout(box);
    return box;
}

// The form comes back without a parent, so the caller has to add it to a layout. Each value label
// is named from the prefix and its row's label: a row labelled "Size" under "vaultFact:" becomes
// "vaultFact:Size". Labels must therefore differ within one list for the names to be unique.
QFormLayout* rows(const std::vector<LabeledValue>& values, const QString& prefix) {
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(18);
    form->setVerticalSpacing(5);
    for (const auto& row : values) {
        auto* value = plainLabel(row.value, text::callout, PaletteToken::text, QFont::Normal, true);
        value->setObjectName(prefix + QString::fromStdString(row.label));
        form->addRow(plainLabel(row.label, text::callout, PaletteToken::textSecondary), value);
    }
    return form;
}

}  // namespace

VaultPaneView::VaultPaneView(OrvelServices& services, Calendar calendar, QWidget* parent, Sections sections)
    : QWidget(parent), calendar_(std::move(calendar)), sections_(std::move(sections)), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("vaultPane"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(26);
    // Drawn directly from the present state, so the pane has its content when the constructor
    // returns, whether or not subscribing reports a state at once.
    render(services.state());
    subscription_ = services.subscribe([this](const ServicesState& s) { render(s); });
}

void VaultPaneView::render(const ServicesState& services) {
    // Must be made before the column is cleared and live until `render` returns: its constructor
    // runs while the old widgets are still in place, its destructor once the new ones are in.
    const PanePlace place(this);
    // Everything below appends to `column_`, the closing stretch included, so without this each
    // new state would add another set of sections under the last.
    clearLayout(column_);
    const auto pane = presentVaultPane(services, calendar_);

    auto* vault = sectionBox(column_, 13);
    vault->addWidget(sectionHeader(pane.vaultHeading.title, pane.vaultHeading.subtitle));
    // Made ahead of the branch because both sides show it, inside the tinted block after a failure
    // and directly in the section otherwise. It has no parent until one of them adds it.
    auto* status = symbolLine(pane.status.symbol, pane.status.text, pane.status.tone, text::callout,
                              pane.block == VaultPaneState::Block::opening ? QFont::Normal : QFont::Medium);
    status->setObjectName(QStringLiteral("vaultStatus"));
    // A failed vault shows neither facts nor location. `failureSummary` and `failureNote` are
    // dereferenced unchecked, so the presenter has to set both whenever the block is `failed`;
    // only `failureRecovery` may be absent.
    if (pane.block == VaultPaneState::Block::failed) {
        auto* block = new QFrame;
        block->setObjectName(QStringLiteral("vaultFailed"));
        // The selector names this one frame because QLabel is itself a QFrame: a bare `QFrame`
        // rule would also give every label inside its own background and rounded corners.
        block->setStyleSheet(QStringLiteral("QFrame#vaultFailed { background: %1; border-radius: 10px; }")
                                 .arg(css(PaletteToken::alarm, 0.1)));
        auto* inner = new QVBoxLayout(block);
        inner->setContentsMargins(13, 13, 13, 13);
        inner->setSpacing(5);
        inner->addWidget(status);
        auto* summary = plainLabel(*pane.failureSummary, text::callout, PaletteToken::text, QFont::Normal, true);
        summary->setObjectName(QStringLiteral("vaultFailureSummary"));
        inner->addWidget(summary);
        if (pane.failureRecovery) {
            auto* recovery =
                plainLabel(*pane.failureRecovery, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
            recovery->setObjectName(QStringLiteral("vaultFailureRecovery"));
            inner->addWidget(recovery);
        }
        inner->addWidget(plainLabel(*pane.failureNote, text::footnote, PaletteToken::textSecondary, QFont::Normal, true));
        vault->addWidget(block);
    } else {
        vault->addWidget(status);
        if (!pane.facts.empty()) vault->addLayout(rows(pane.facts, QStringLiteral("vaultFact:")));
        if (pane.location) {
            vault->addWidget(plainLabel("Location", text::callout, PaletteToken::text));
            auto* path = plainLabel(*pane.location, text::caption, PaletteToken::textSecondary, QFont::Normal, true);
            path->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), static_cast<int>(text::caption)));
            path->setTextInteractionFlags(Qt::TextSelectableByMouse);
            path->setObjectName(QStringLiteral("vaultLocation"));
            vault->addWidget(path);
        }
    }

    auto* sync = sectionBox(column_, 13);
    sync->addWidget(sectionHeader(pane.syncHeading.title, pane.syncHeading.subtitle));
    // An unset `sections_` is not called, and a null answer counts the same: both lead to the
    // plain card. The question is asked again on every render, so the callback has to be ready to
    // supply a widget each time.
    if (auto* drawn = sections_ ? sections_("sync") : nullptr) {
        sync->addWidget(drawn);
    } else {
        auto* syncCard = card();
        auto* syncColumn = new QVBoxLayout(syncCard);
        syncColumn->setContentsMargins(13, 13, 13, 13);
        for (const auto& line : pane.syncLines)
            syncColumn->addWidget(symbolLine(line.symbol, line.text, line.tone, text::footnote, QFont::Normal, true));
        sync->addWidget(syncCard);
    }

    auto* exporting = sectionBox(column_, 13);
    exporting->addWidget(sectionHeader(pane.exportHeading.title, pane.exportHeading.subtitle));
    // Decided apart from the sync section, so a callback may draw one of the two and return null
    // for the other.
    if (auto* drawn = sections_ ? sections_("export") : nullptr) {
        exporting->addWidget(drawn);
    } else {
        auto* exportCard = card();
        auto* exportColumn = new QVBoxLayout(exportCard);
        exportColumn->setContentsMargins(13, 13, 13, 13);
        exportColumn->setSpacing(8);
        exportColumn->addWidget(
            plainLabel(pane.exportPending, text::callout, PaletteToken::textSecondary, QFont::Normal, true));
        exportColumn->addWidget(markupLabel(pane.exportNote, text::caption, PaletteToken::textTertiary));
        exporting->addWidget(exportCard);
    }

    auto* portability = sectionBox(column_, 5);
    portability->addWidget(sectionHeader(pane.portabilityHeading, ""));
    portability->addWidget(plainLabel(pane.portability, text::callout, PaletteToken::textSecondary, QFont::Normal, true));

    auto* build = sectionBox(column_, 5);
    build->addWidget(sectionHeader(pane.buildHeading, ""));
    build->addLayout(rows(pane.build, QStringLiteral("buildFact:")));
    // Takes the spare height, so the sections stay together at the top instead of spreading apart.
    column_->addStretch(1);
}

// Builds the pane once from `policies` and subscribes to nothing, so a changed list shows only
// when the pane is built again.
QWidget* authorityPane(const std::vector<AuthorityPolicy>& policies, QWidget* parent) {
    const auto pane = presentAuthorityPane(policies);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("authorityPane"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(26);

    auto* policySection = sectionBox(column, 13);
    policySection->addWidget(sectionHeader(pane.policiesHeading.title, pane.policiesHeading.subtitle));
    for (const auto& policy : pane.policies) {
        auto* c = new QFrame;
        c->setObjectName(QStringLiteral("policyCard"));
        c->setStyleSheet(QStringLiteral("QFrame#policyCard { background: %1; border-radius: 10px; }")
                             .arg(css(PaletteToken::surface)));
        auto* inner = new QVBoxLayout(c);
        inner->setContentsMargins(13, 13, 13, 13);
        inner->setSpacing(5);
        auto* top = new QHBoxLayout;
        top->setSpacing(5);
        top->addWidget(chip(policy.tier));
        // The stretch of 1 gives the name all the spare width, which pushes the built-in chip,
        // when there is one, to the right edge.
        top->addWidget(plainLabel(policy.name, text::callout, PaletteToken::text, QFont::DemiBold, true), 1);
        if (policy.builtIn) top->addWidget(chip(*policy.builtIn));
        inner->addLayout(top);
        inner->addWidget(plainLabel(policy.tierSummary, text::callout, PaletteToken::textSecondary, QFont::Normal, true));
        inner->addWidget(plainLabel(policy.justification, text::footnote, PaletteToken::textTertiary, QFont::Normal, true));
        policySection->addWidget(c);
    }
    policySection->addWidget(plainLabel(pane.policiesNote, text::footnote, PaletteToken::textTertiary, QFont::Normal, true));

    auto* tierSection = sectionBox(column, 13);
    tierSection->addWidget(sectionHeader(pane.tiersHeading.title, pane.tiersHeading.subtitle));
    for (const auto& tier : pane.tiers) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* code = chip(tier.code);
        auto* holder = new QWidget;
        // A fixed width makes the texts line up whatever the width of the code: they start 42 + 8
        // = 50 pixels from the row's left edge.
        holder->setFixedWidth(42);
        auto* holderRow = new QHBoxLayout(holder);
        holderRow->setContentsMargins(0, 0, 0, 0);
        holderRow->addWidget(code, 0, Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(holder, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(plainLabel(tier.displayName, text::callout, PaletteToken::text, QFont::Medium));
        texts->addWidget(plainLabel(tier.summary, text::footnote, PaletteToken::textSecondary, QFont::Normal, true));
        row->addLayout(texts, 1);
        tierSection->addLayout(row);
    }

    auto* prohibitions = sectionBox(column, 13);
    prohibitions->addWidget(sectionHeader(pane.prohibitionsHeading.title, pane.prohibitionsHeading.subtitle));
    for (const auto& p : pane.prohibitions)
        prohibitions->addWidget(symbolLine("xmark.shield", p, PaletteToken::textSecondary, text::callout, QFont::Normal, true));
    return box;
}

SettingsView::SettingsView(OrvelNavigator& navigator, OrvelServices& services, std::vector<AuthorityPolicy> policies,
                           Calendar calendar, PaneFactory factory, QWidget* parent,
                           VaultPaneView::Sections vaultSections)
    : QWidget(parent),
      services_(services),
      policies_(std::move(policies)),
      calendar_(std::move(calendar)),
      factory_(std::move(factory)),
      vaultSections_(std::move(vaultSections)),
      frame_(navigator) {
    setObjectName(QStringLiteral("settingsView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    scroll->setWidget(page);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(22, 22, 22, 22);
    auto* columnHolder = new QWidget;
    columnHolder->setMaximumWidth(820);
    // The column grows with the page up to 820 pixels. Past a page width of 864 (820 and the two
    // margins of 22) the rest goes to the empty stretch on the right.
    pageRow->addWidget(columnHolder, 1, Qt::AlignTop);
    pageRow->addStretch(0);
    auto* column = new QVBoxLayout(columnHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    switch_ = new QTabBar;
    switch_->setObjectName(QStringLiteral("settingsPanes"));
    switch_->setExpanding(false);
    switch_->setUsesScrollButtons(true);
    switch_->setDrawBase(false);
    switch_->setMaximumWidth(720);
    switch_->setFont(views::font(text::footnote));
    // Filled before `currentChanged` is connected: QTabBar makes the first tab added current and
    // emits the signal, which would otherwise select the first pane in `frame_`.
    for (auto pane : allSettingsFramePanes()) switch_->addTab(buttonText(title(pane)));
    column->addWidget(switch_);
    paneHolder_ = new QVBoxLayout;
    column->addLayout(paneHolder_);
    column->addStretch(1);

    connect(switch_, &QTabBar::currentChanged, this, [this](int index) {
        // QTabBar reports -1 when it has no current tab, which must not be used as an index.
        if (index >= 0) frame_.select(allSettingsFramePanes()[static_cast<std::size_t>(index)]);
    });
    frameSubscription_ = frame_.subscribe([this](const SettingsFrameState& s) { showPane(s); });
    // A screen taken off the window (and waiting to be deleted) leaves the
    // focus to the screen that replaced it.
    navigatorSubscription_ = navigator.subscribe([this](const NavigatorState&) {
        if (parentWidget()) frame_.followFocus();
    });
    // Called directly, without the parent check above, because the view may still have no parent
    // while it is being constructed.
    frame_.followFocus();
    // Puts a pane in even if neither the subscription nor `followFocus` has reported a state.
    showPane(frame_.state());
}

// Replaces the pane on every call, even when `state.pane` is unchanged, so whatever the old widget
// alone held is lost. The enum's value serves as the tab index, so its values must run from 0 in
// the order of `allSettingsFramePanes()`: the pane with value 2 has to be the third tab.
void SettingsView::showPane(const SettingsFrameState& state) {
    const int index = static_cast<int>(state.pane);
    if (switch_->currentIndex() != index) {
        // Without the blocker, moving the tab would emit `currentChanged` and call `frame_.select`
        // again from inside the frame's own notification. After a click the index already matches
        // and this is skipped.
        QSignalBlocker block(switch_);
        switch_->setCurrentIndex(index);
    }
    if (current_) {
        paneHolder_->removeWidget(current_);
        current_->hide();
        current_->setParent(nullptr);
        // Deletion waits for the event loop, because the state change may have started in a signal
        // handler of this very pane, which is still running.
        current_->deleteLater();
    }
    // Vault and authority never reach the factory. Any other pane goes to it first and gets a
    // placeholder if it is unset or returns null, so `placeholderFor` must have a value for each
    // pane the factory may decline.
    if (state.pane == SettingsFramePane::vault)
        current_ = new VaultPaneView(services_, calendar_, nullptr, vaultSections_);
    else if (state.pane == SettingsFramePane::authority)
        current_ = authorityPane(policies_);
    else if (auto* built = factory_ ? factory_(state.pane, state) : nullptr)
        current_ = built;
    else
        current_ = placeholder(*placeholderFor(state.pane));
    paneHolder_->addWidget(current_);
}

}  // namespace orvel::views
