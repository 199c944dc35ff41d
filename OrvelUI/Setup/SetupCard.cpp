/*
 * Builds the setup card and keeps it current. reread() gathers the inputs itself, hands the
 * executor a task that works out the readiness and the card, and shows the result when the
 * completion runs; without an executor it does all of this at once. appeared() starts a repeating
 * reread and disappeared() ends it, while stop() also turns away later readings. reading_ keeps
 * one reading under way at a time, and alive_ makes a completion that arrives after the model is
 * gone do nothing.
 */
#include "OrvelUI/Setup/SetupCard.h"

#include "OrvelUI/Shell/SettingsFrame.h"

#include <utility>

namespace orvel {

namespace SetupCard {

std::string placeLabel(SetupStep step) {
    switch (step) {
        case SetupStep::companies: return "Company builder";
        case SetupStep::people: return "People";
        default: break;
    }
    // The calendar step keeps this default. If the key names no known pane, the label shows the
    // key itself. These cases must match those in open(), which goes to the place the label names.
    const char* key = "calendars";
    switch (step) {
        case SetupStep::officeHours: key = "rules"; break;
        case SetupStep::slack: key = "slack"; break;
        case SetupStep::email: key = "email"; break;
        case SetupStep::notifications: key = "notifications"; break;
        default: break;
    }
    const auto pane = settingsFramePaneFromRaw(key);
    return "Settings › " + (pane ? title(*pane) : std::string(key));
}

void open(SetupStep step, OrvelNavigator* navigator) {
    if (!navigator) return;
    switch (step) {
        case SetupStep::companies: navigator->go(OrvelSection::companies); return;
        case SetupStep::people: navigator->go(OrvelSection::people); return;
        case SetupStep::calendar:
            navigator->go(OrvelSection::settings, OrvelFocus::settingsPane(SettingsPane::calendars));
            return;
        case SetupStep::officeHours:
            navigator->go(OrvelSection::settings, OrvelFocus::settingsPane(SettingsPane::rules));
            return;
        case SetupStep::slack: navigator->go(OrvelSection::settings, OrvelFocus::settingsPane(SettingsPane::slack)); return;
        case SetupStep::email: navigator->go(OrvelSection::settings, OrvelFocus::settingsPane(SettingsPane::email)); return;
        case SetupStep::notifications:
            navigator->go(OrvelSection::settings, OrvelFocus::settingsPane(SettingsPane::notifications));
            return;
    }
}

namespace {

SetupCardRow row(const SetupReadiness& readiness, const SetupStepState& state, bool full) {
    SetupCardRow out;
    out.step = state.step();
    switch (state.finding().kind()) {
        case SetupFinding::Case::done:
            out.symbol = "checkmark.circle.fill";
            out.symbolTone = PaletteToken::vital;
            break;
        case SetupFinding::Case::cannotTell:
            out.symbol = "questionmark.circle";
            out.symbolTone = PaletteToken::caution;
            out.couldNotTell = true;
            break;
        case SetupFinding::Case::notDone:
            out.symbol = "circle";
            out.symbolTone = PaletteToken::goldDim;
            break;
    }
    out.title = title(state.step());
    out.titleTone = state.isDone() ? PaletteToken::textSecondary : PaletteToken::text;
    // Only a required row, and only while it is not done, says what the step switches on.
    if (full && !state.isDone()) out.switchesOn = switchesOn(state.step());
    out.read = state.read();
    if (const auto d = readiness.dormancy(state.step())) {
        out.waiting = true;
        out.dormant = dormantSentence(state.step()).value_or("") + " (" + title(*d) + ".)";
    }
    out.placeLabel = placeLabel(state.step());
    return out;
}

}  // namespace

SetupCardState present(const std::optional<SetupReadiness>& readiness, const Calendar& calendar) {
    SetupCardState out;
    if (!readiness) {
        out.show = SetupCardState::Show::unreadable;
        return out;
    }
    // With no required step outstanding the card keeps its default state, without rows or footer,
    // even if optional steps remain.
    if (!readiness->hasOutstandingRequiredWork()) return out;
    out.show = SetupCardState::Show::card;
    out.coverage = readiness->coverageSentence();
    for (const auto& s : readiness->required()) out.required.push_back(row(*readiness, s, true));
    for (const auto& s : readiness->optional()) out.optional.push_back(row(*readiness, s, false));
    out.footer = "Read from your calendar folders, the companies on this computer, the rules in your Vault and your "
                 "people directory at " +
                 formatDate(readiness->checkedAt(), DateStyle::none, DateStyle::shortStyle, calendar) +
                 ". Nothing above is remembered — each line is checked again every time this card appears, so "
                 "undoing any of it brings the line back.";
    return out;
}

}  // namespace SetupCard

// tick_ reads the clock through w_, since wiring has been moved from by then, so w_ must be
// initialised first. The first reading starts here, before the card has appeared.
SetupCardModel::SetupCardModel(Wiring wiring) : w_(std::move(wiring)), tick_(w_.clock->now()) { reread(); }

SetupCardModel::~SetupCardModel() { *alive_ = false; }

void SetupCardModel::reread() {
    // While a reading is on its way, the changes after it are read once,
    // together, when it lands: a burst of changes (the Vault opening, each
    // model loading in turn) costs one more reading, not one each.
    if (stopped_) return;
    if (reading_) {
        changedWhileReading_ = true;
        return;
    }
    // Every reading is taken, and dated, now.
    tick_ = w_.clock->now();
    struct Reading {
        std::optional<SetupReading::Inputs> inputs;
        std::optional<SetupCardState> card;
    };
    auto reading = std::make_shared<Reading>();
    // The inputs are taken here, before the task is handed over, and readIt does not capture this,
    // so the task touches no member of the model.
    if (w_.inputs) reading->inputs = w_.inputs();
    auto readIt = [reading, tick = tick_, calendar = w_.calendar] {
        try {
            std::optional<SetupReadiness> readiness;
            // Without inputs the readiness stays empty and present() gives the unreadable card; a
            // throw instead leaves reading->card unset, so show has nothing to set.
            if (reading->inputs) readiness = SetupReading::read(*reading->inputs, tick, calendar);
            reading->card = SetupCard::present(readiness, calendar);
        } catch (...) {
            // The card keeps what it showed; the next change reads again.
        }
        reading->inputs.reset();
    };
    const auto stamp = readOrder_.stamp();
    auto show = [this, reading, stamp] {
        if (reading->card && readOrder_.admit(stamp)) setState(std::move(*reading->card));
    };
    if (!w_.executor) {
        readIt();
        show();
        return;
    }
    // Set before run(): if an executor completed at once, setting it afterwards would overwrite
    // the completion's false, and later changes would wait for a reading that had already landed.
    reading_ = true;
    w_.executor->run(std::move(readIt), [this, alive = alive_, show = std::move(show)] {
        if (!*alive) return;
        reading_ = false;
        show();
        // The flag is cleared before reread(), so the new reading starts with no change pending.
        if (std::exchange(changedWhileReading_, false) && !stopped_) reread();
    });
}

void SetupCardModel::appeared() {
    // A second call while the ticker runs does nothing, so tickers do not pile up.
    if (ticking_) return;
    if (w_.refreshStores) w_.refreshStores();
    reread();
    ticking_ = w_.scheduler->every(60, [this] { advance(); });
}

void SetupCardModel::stop() {
    // A reading already under way may still land and be shown, but none follows it.
    stopped_ = true;
    disappeared();
}

void SetupCardModel::disappeared() {
    if (ticking_) ticking_->cancel();
    // Letting go of the ticker is what allows appeared() to start a new one.
    ticking_.reset();
}

void SetupCardModel::advance() {
    if (w_.refreshStores) w_.refreshStores();
    reread();
}

}  // namespace orvel
