#include "OrvelUI/Providers/Views/ProviderSettingsPane.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/PanePlace.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QVBoxLayout* inside(QFrame* frame, int spacing) {
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(spacing);
    return column;
}

// A plain card: the surface without an outline, or the caution fill.
QFrame* plainCard(bool caution) {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("plainCard"));
    frame->setStyleSheet(QStringLiteral("QFrame#plainCard { background: %1; border: none; border-radius: 10px; }")
                             .arg(caution ? css(PaletteToken::caution, 0.1) : css(PaletteToken::surface)));
    return frame;
}

QPushButton* button(const std::string& title, bool prominent = false) {
    auto* b = new QPushButton(qs(title));
    b->setFont(views::font(text::callout, prominent ? QFont::Medium : QFont::Normal));
    b->setCursor(Qt::PointingHandCursor);
    if (prominent)
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px; "
                                        "padding: 4px 12px; } QPushButton:disabled { color: %3; background: %4; }")
                             .arg(css(PaletteToken::background), css(PaletteToken::gold),
                                  css(PaletteToken::textTertiary), css(PaletteToken::surfaceRaised)));
    return b;
}

QLineEdit* field(const QString& name, const std::string& placeholder, const std::string& value, bool secret) {
    auto* f = new QLineEdit;
    f->setObjectName(name);
    f->setPlaceholderText(qs(placeholder));
    f->setText(qs(value));
    f->setFont(views::font(text::callout));
    if (secret) f->setEchoMode(QLineEdit::Password);
    return f;
}

QWidget* failureLabel(const std::string& message, const QString& name) {
    auto* w = symbolLine("exclamationmark.triangle.fill", message, PaletteToken::alarm, text::footnote, QFont::Normal,
                         true);
    w->setObjectName(name);
    return w;
}

}  // namespace

ProviderSettingsPane::ProviderSettingsPane(ProviderSettingsModel& model, QWidget* parent)
    : QWidget(parent), model_(model), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("providersPane"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(26);
    render();
    subscription_ = model_.subscribe([this](const ProviderSettingsState&) {
        // After the call that changed the model has returned: the click may
        // come from a widget this redraw replaces.
        QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
    });
    model_.refreshSpend();
}

void ProviderSettingsPane::render() {
    auto pane = presentProviderPane(model_.state());
    if (shown_) {
        // Typing changes only whether two buttons are live: keep the fields.
        auto before = *shown_;
        before.addEnabled = pane.addEnabled;
        before.cloud.storeEnabled = pane.cloud.storeEnabled;
        if (before == pane) {
            if (add_) add_->setEnabled(pane.addEnabled);
            if (store_) store_->setEnabled(pane.cloud.storeEnabled);
            shown_ = pane;
            return;
        }
    }
    shown_ = pane;
    add_ = store_ = nullptr;
    // A redraw must not take the field being typed in away from the owner,
    // nor move the caret in it.
    const PanePlace place(this);
    clearLayout(column_);
    const auto& s = model_.state();

    // On this computer.
    {
        auto* c = plainCard(false);
        auto* col = inside(c, 13);
        col->addWidget(sectionHeader(pane.onDevice.heading.title, pane.onDevice.heading.subtitle));
        for (const auto& name : pane.onDevice.providers) {
            auto* row = new QHBoxLayout;
            row->setSpacing(5);
            row->addWidget(chip({"On device", PaletteToken::vital, false}));
            auto* label = plainLabel(name, text::body, PaletteToken::text, QFont::DemiBold, true);
            label->setObjectName(QStringLiteral("onDeviceProvider"));
            row->addWidget(label, 1);
            row->addWidget(chip({"No cost", PaletteToken::textSecondary, false}));
            col->addLayout(row);
        }
        auto* note = plainLabel(pane.onDevice.note, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
        note->setObjectName(QStringLiteral("onDeviceNote"));
        col->addWidget(note);
        column_->addWidget(c);
    }

    // The owner's own endpoints.
    {
        auto* block = new QVBoxLayout;
        block->setSpacing(13);
        block->addWidget(sectionHeader(pane.ownModelHeading.title, pane.ownModelHeading.subtitle));
        for (std::size_t i = 0; i < pane.endpoints.size(); ++i) {
            const auto& e = pane.endpoints[i];
            const auto endpoint = s.endpoints.at(i);
            auto* c = card(nullptr, e.tint);
            c->setObjectName(qs("endpointCard:" + e.id.uuidString()));
            auto* col = inside(c, 8);
            auto* top = new QHBoxLayout;
            top->setSpacing(5);
            auto* residency = chip(e.residency);
            residency->setProperty("part", QStringLiteral("endpointResidency"));  // chips keep their own name
            top->addWidget(residency);
            top->addWidget(plainLabel(e.model, text::body, PaletteToken::text, QFont::DemiBold, true), 1);
            auto* ceiling = chip(e.ceiling);
            ceiling->setProperty("part", QStringLiteral("endpointCeiling"));  // chips keep their own name
            top->addWidget(ceiling);
            col->addLayout(top);
            auto* url = plainLabel(e.completionsURL, text::caption, PaletteToken::textTertiary, QFont::Normal, true);
            url->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), static_cast<int>(text::caption)));
            url->setObjectName(QStringLiteral("endpointURL"));
            col->addWidget(url);
            auto* consequence = plainLabel(e.consequence, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
            consequence->setObjectName(QStringLiteral("endpointConsequence"));
            col->addWidget(consequence);
            if (e.unpricedNote) {
                auto* note = symbolLine("questionmark.circle", *e.unpricedNote, PaletteToken::caution, text::caption,
                                        QFont::Normal, true);
                note->setObjectName(QStringLiteral("endpointUnpriced"));
                col->addWidget(note);
            }
            auto* actions = new QHBoxLayout;
            actions->setSpacing(8);
            auto* test = button("Test this endpoint");
            test->setObjectName(QStringLiteral("endpointTest"));
            test->setEnabled(e.testEnabled);
            connect(test, &QPushButton::clicked, this, [this, endpoint] { model_.testEndpoint(endpoint); });
            actions->addWidget(test);
            auto* remove = linkButton("Remove", text::callout);
            remove->setObjectName(QStringLiteral("endpointRemove"));
            connect(remove, &QPushButton::clicked, this, [this, endpoint] { model_.removeEndpoint(endpoint); });
            actions->addWidget(remove);
            actions->addStretch(1);
            if (e.isChecking) {
                auto* spinner = new QProgressBar;
                spinner->setObjectName(QStringLiteral("endpointSpinner"));
                spinner->setRange(0, 0);
                spinner->setTextVisible(false);
                spinner->setFixedSize(48, 6);
                actions->addWidget(spinner);
            } else if (e.answer) {
                auto* answer = symbolLine("checkmark.circle.fill", *e.answer, PaletteToken::vital, text::footnote,
                                          QFont::Normal, true);
                answer->setObjectName(QStringLiteral("endpointAnswer"));
                actions->addWidget(answer, 1);
            }
            col->addLayout(actions);
            block->addWidget(c);
        }

        auto* form = card();
        auto* col = inside(form, 8);
        col->addWidget(plainLabel("Add an endpoint", text::callout, PaletteToken::text, QFont::Medium));
        auto* names = new QHBoxLayout;
        names->setSpacing(8);
        auto* modelField = field(QStringLiteral("endpointModelField"), "Model — llama3.1:8b", s.endpointModelEntry, false);
        connect(modelField, &QLineEdit::textEdited, this,
                [this](const QString& t) { model_.setEndpointModelEntry(t.toStdString()); });
        auto* urlField = field(QStringLiteral("endpointURLField"), "http://localhost:11434", s.endpointURLEntry, false);
        connect(urlField, &QLineEdit::textEdited, this,
                [this](const QString& t) { model_.setEndpointURLEntry(t.toStdString()); });
        names->addWidget(modelField, 1);
        names->addWidget(urlField, 1);
        col->addLayout(names);
        auto* options = new QHBoxLayout;
        options->setSpacing(8);
        auto* windows = new QWidget;
        windows->setObjectName(QStringLiteral("endpointWindow"));
        windows->setFixedWidth(220);
        auto* segments = new QHBoxLayout(windows);
        segments->setContentsMargins(0, 0, 0, 0);
        segments->setSpacing(0);
        auto* group = new QButtonGroup(windows);
        for (const auto& [label, tokens] : endpointWindowChoices()) {
            auto* segment = new QPushButton(qs(label));
            segment->setCheckable(true);
            segment->setChecked(tokens == s.endpointWindowEntry);
            segment->setFont(views::font(text::footnote));
            group->addButton(segment);
            connect(segment, &QPushButton::clicked, this, [this, t = tokens] { model_.setEndpointWindowEntry(t); });
            segments->addWidget(segment);
        }
        options->addWidget(windows);
        auto* keyField = field(QStringLiteral("endpointKeyField"), "API key, if it needs one", s.endpointKeyEntry, true);
        connect(keyField, &QLineEdit::textEdited, this,
                [this](const QString& t) { model_.setEndpointKeyEntry(t.toStdString()); });
        options->addWidget(keyField, 1);
        add_ = button("Add", true);
        add_->setObjectName(QStringLiteral("endpointAdd"));
        add_->setEnabled(pane.addEnabled);
        connect(add_, &QPushButton::clicked, this, [this] { model_.addEndpoint(); });
        options->addWidget(add_);
        col->addLayout(options);
        col->addWidget(plainLabel(pane.addNote, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        block->addWidget(form);
        if (pane.endpointFailure) block->addWidget(failureLabel(*pane.endpointFailure, QStringLiteral("endpointFailure")));
        column_->addLayout(block);
    }

    // The cloud model.
    {
        const auto& cloud = pane.cloud;
        auto* c = plainCard(cloud.isLive);
        c->setProperty("live", cloud.isLive);
        auto* wrapper = new QWidget;
        wrapper->setObjectName(QStringLiteral("cloudCard"));
        auto* col = inside(c, 13);
        col->addWidget(sectionHeader(cloud.heading.title, cloud.heading.subtitle));
        auto* toggle = new QCheckBox(QStringLiteral("Allow Orvel to use Claude"));
        toggle->setObjectName(QStringLiteral("cloudSwitch"));
        toggle->setFont(views::font(text::callout, QFont::Medium));
        toggle->setChecked(cloud.isEnabled);
        // The box shows what is kept: it turns when the write has landed
        // and the pane is drawn again, and stays as it was when refused.
        connect(toggle, &QCheckBox::clicked, this, [this, toggle](bool on) {
            toggle->setChecked(model_.state().isCloudEnabled);
            model_.setCloudEnabled(on);
        });
        col->addWidget(toggle);
        if (cloud.switchFailure) col->addWidget(failureLabel(*cloud.switchFailure, QStringLiteral("cloudSwitchFailure")));
        if (cloud.isEnabled) {
            auto* lines = new QVBoxLayout;
            lines->setSpacing(5);
            lines->setContentsMargins(5, 0, 0, 0);
            for (const auto& line : cloud.consequences)
                lines->addWidget(symbolLine("arrow.up.forward", line, PaletteToken::textSecondary, text::footnote,
                                            QFont::Normal, true));
            col->addLayout(lines);
            auto* choice = new QVBoxLayout;
            choice->setSpacing(5);
            auto* models = new QWidget;
            models->setObjectName(QStringLiteral("cloudModel"));
            auto* segments = new QHBoxLayout(models);
            segments->setContentsMargins(0, 0, 0, 0);
            segments->setSpacing(0);
            auto* group = new QButtonGroup(models);
            for (auto m : allClaudeModels) {
                auto* segment = new QPushButton(qs(displayName(m)));
                segment->setCheckable(true);
                segment->setChecked(m == cloud.selected);
                segment->setFont(views::font(text::footnote));
                group->addButton(segment);
                connect(segment, &QPushButton::clicked, this, [this, m, group] {
                    // The kept model stays chosen until the new one is.
                    const auto kept = model_.state().selectedModel;
                    const auto& all = allClaudeModels;
                    for (std::size_t i = 0; i < std::size(all); ++i)
                        if (all[i] == kept) group->buttons().at(static_cast<int>(i))->setChecked(true);
                    model_.select(m);
                });
                segments->addWidget(segment);
            }
            choice->addWidget(models, 0, Qt::AlignLeft);
            choice->addWidget(plainLabel(cloud.selectedSummary, text::caption, PaletteToken::textTertiary));
            if (cloud.modelFailure)
                choice->addWidget(failureLabel(*cloud.modelFailure, QStringLiteral("cloudModelFailure")));
            col->addLayout(choice);
            auto* key = new QVBoxLayout;
            key->setSpacing(8);
            auto* divider = new QFrame;
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(css(PaletteToken::hairline)));
            key->addWidget(divider);
            if (cloud.hasKey) {
                auto* row = new QHBoxLayout;
                row->setSpacing(5);
                row->addWidget(symbolLine("key.fill", "API key stored in your keyring", PaletteToken::vital, text::callout));
                row->addStretch(1);
                auto* remove = linkButton("Remove", text::callout);
                remove->setObjectName(QStringLiteral("cloudRemove"));
                connect(remove, &QPushButton::clicked, this, [this] { model_.removeKey(); });
                row->addWidget(remove);
                key->addLayout(row);
                key->addWidget(plainLabel("Orvel cannot show the key back to you. Replace it by removing this one and "
                                          "adding another.",
                                          text::caption, PaletteToken::textTertiary, QFont::Normal, true));
            } else {
                key->addWidget(plainLabel("Paste your own Anthropic API key", text::callout, PaletteToken::text,
                                          QFont::Medium));
                if (cloud.keyAsking) {
                    auto* asking = plainLabel(*cloud.keyAsking, text::caption, PaletteToken::textSecondary);
                    asking->setObjectName(QStringLiteral("cloudKeyAsking"));
                    key->addWidget(asking);
                }
                auto* row = new QHBoxLayout;
                row->setSpacing(8);
                auto* keyField = field(QStringLiteral("cloudKeyField"), "sk-ant-…", s.keyEntry, true);
                connect(keyField, &QLineEdit::textEdited, this,
                        [this](const QString& t) { model_.setKeyEntry(t.toStdString()); });
                connect(keyField, &QLineEdit::returnPressed, this, [this] { model_.saveKey(); });
                row->addWidget(keyField, 1);
                store_ = button("Store in Keyring", true);
                store_->setObjectName(QStringLiteral("cloudStore"));
                store_->setEnabled(cloud.storeEnabled);
                connect(store_, &QPushButton::clicked, this, [this] { model_.saveKey(); });
                row->addWidget(store_);
                key->addLayout(row);
                key->addWidget(plainLabel(cloud.keyHelp, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
            }
            col->addLayout(key);
        } else {
            col->addWidget(plainLabel(cloud.offNote, text::footnote, PaletteToken::textSecondary));
        }
        if (cloud.failure) col->addWidget(failureLabel(*cloud.failure, QStringLiteral("cloudFailure")));
        auto* holder = new QVBoxLayout(wrapper);
        holder->setContentsMargins(0, 0, 0, 0);
        holder->addWidget(c);
        column_->addWidget(wrapper);
    }

    // The daily budget.
    {
        const auto& b = pane.budget;
        auto* block = new QVBoxLayout;
        block->setSpacing(13);
        block->addWidget(sectionHeader(b.heading.title, b.heading.subtitle));
        auto* c = card(nullptr, b.tint);
        c->setObjectName(QStringLiteral("budgetCard"));
        auto* col = inside(c, 8);
        auto* stats = new QHBoxLayout;
        stats->setSpacing(18);
        stats->addWidget(stat(b.spent.value, b.spent.label, b.spent.tone, b.spent.isMuted));
        stats->addWidget(stat(b.cap.value, b.cap.label, b.cap.tone, b.cap.isMuted));
        stats->addStretch(1);
        col->addLayout(stats);
        auto* presets = new QHBoxLayout;
        presets->setSpacing(5);
        for (const auto& [label, amount] : b.presets) {
            auto* p = button(label);
            p->setObjectName(QStringLiteral("budgetPreset"));
            p->setFont(views::font(text::footnote));
            connect(p, &QPushButton::clicked, this, [this, a = amount] { model_.setDailyCap(a); });
            presets->addWidget(p);
        }
        auto* none = button("No cap");
        none->setObjectName(QStringLiteral("budgetNoCap"));
        none->setFont(views::font(text::footnote));
        connect(none, &QPushButton::clicked, this, [this] { model_.setDailyCap(std::nullopt); });
        presets->addWidget(none);
        presets->addStretch(1);
        col->addLayout(presets);
        if (b.failure) col->addWidget(failureLabel(*b.failure, QStringLiteral("budgetFailure")));
        auto* sentence = plainLabel(b.unpricedSentence, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
        sentence->setObjectName(QStringLiteral("budgetSentence"));
        col->addWidget(sentence);
        col->addWidget(plainLabel(b.footnote, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        block->addWidget(c);
        column_->addLayout(block);
    }

    // What may reach which model.
    {
        auto* block = new QVBoxLayout;
        block->setSpacing(13);
        block->addWidget(sectionHeader(pane.reachHeading.title, pane.reachHeading.subtitle));
        for (const auto& r : pane.reach) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("reachRow"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            auto* holder = new QWidget;
            holder->setMinimumWidth(110);
            auto* h = new QHBoxLayout(holder);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(chip(r.chip));
            h->addStretch(1);
            line->addWidget(holder);
            line->addWidget(plainLabel(r.text, text::footnote, PaletteToken::textSecondary, QFont::Normal, true), 1);
            block->addWidget(row);
        }
        column_->addLayout(block);
    }
    column_->addStretch(1);
}

}  // namespace orvel::views
