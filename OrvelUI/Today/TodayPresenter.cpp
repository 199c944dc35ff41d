/*
 * Builds the whole state of the Today page from one set of inputs, with no state kept between
 * calls. The main function appends block names in page order and fills the matching fields beside
 * them, while the helpers shape counts, cards and the empty message. Until the first brief has
 * loaded it takes a short path and returns early. After that, a company lens splits the items
 * first, and the level filter then narrows only what the lens shows.
 */
#include "OrvelUI/Today/TodayPresenter.h"

#include <algorithm>

#include "OrvelCore/Support/Text.h"
#include "OrvelUI/Support/SourceLine.h"

namespace orvel {

bool TodayState::has(TodayBlock block) const { return std::find(blocks.begin(), blocks.end(), block) != blocks.end(); }

Lensed<BriefItem> lensedItems(const std::vector<BriefItem>& items, const std::optional<CompanyLens>& lens,
                              const OfficeDirectory& offices) {
    // Without a lens the items pass through unfiltered and the other parts stay empty, so the
    // caller can treat both cases alike.
    if (!lens) return Lensed<BriefItem>{items, {}, {}, {}};
    // The critical test uses the effective level, the same one the chips count and filter by.
    return lens->apply(
        items, offices, [](const BriefItem& item) { return item.office; },
        [](const BriefItem& item) { return item.effectiveLevel() == InterruptionLevel::critical; });
}

std::optional<std::string> countdownText(std::optional<int> minutes) {
    if (!minutes) return std::nullopt;
    const int m = *minutes;
    // The switch to hours comes at 60: 59 gives "in 59m", 60 gives "in 1h 0m" and 125 gives "in 2h
    // 5m".
    if (m > 59) return "in " + std::to_string(m / 60) + "h " + std::to_string(m % 60) + "m";
    return "in " + std::to_string(m) + "m";
}

namespace {

TodayStatState stat(std::string value, std::string label, PaletteToken tone, bool muted) {
    return {std::move(value), std::move(label), tone, muted};
}

DayCountsState dayCounts(const BriefHighlights& h, bool inside, Instant now, const Calendar& calendar) {
    DayCountsState out;
    // Each stat is muted at zero. Only the waiting count also changes tone, from one person
    // upwards.
    out.stats = {stat(std::to_string(h.meetingsLeft), "Meetings left", PaletteToken::goldBright, h.meetingsLeft == 0),
                 stat(std::to_string(h.peopleWaiting), "Waiting on you",
                      h.peopleWaiting >= 1 ? PaletteToken::caution : PaletteToken::goldBright, h.peopleWaiting == 0),
                 stat(std::to_string(h.dueToday), "Due today", PaletteToken::goldBright, h.dueToday == 0),
                 stat(h.focusDescription(), "Focus left", PaletteToken::vital, h.focusMinutes == 0)};
    if (inside) out.companyFootnote = "These four count your whole day, every company. The list below does not.";
    // The next row needs both a title and a time; with either one unset it is left out.
    if (h.nextTitle && h.nextAt) {
        NextRowState next;
        next.time = formatShortTime(*h.nextAt, calendar);
        next.title = *h.nextTitle;
        next.detail = h.nextDetail;
        // Measured from `now` rather than from when the brief was generated, so the countdown
        // stays right as a brief ages.
        const auto minutes = h.minutesUntilNext(now);
        next.countdown = countdownText(minutes);
        // Exactly 15 minutes already gets the caution tone, 16 does not. An unknown countdown
        // falls back to the quiet tone.
        next.countdownTone = minutes && *minutes <= 15 ? PaletteToken::caution : PaletteToken::textTertiary;
        out.next = std::move(next);
    }
    return out;
}

std::vector<BriefItemCardState> cards(const std::vector<BriefItem>& items, const TodayViewState& view,
                                      const std::set<std::string>& crossed, const OfficeDirectory& offices,
                                      const Calendar& calendar) {
    std::vector<BriefItemCardState> out;
    out.reserve(items.size());
    // Ranking happens within the list passed in, so each section is ordered by itself. Expanded
    // and crossed marks are looked up by item id.
    for (const auto& item : rankedForAttention(items))
        out.push_back(presentBriefItemCard(item, view.expandedRationale.contains(item.id.rawValue),
                                           crossed.contains(item.id.rawValue), offices, calendar));
    return out;
}

MessageCardState emptyState(const DailyBrief& brief, const Calendar& calendar) {
    std::vector<std::string> healthy;
    for (const auto& source : brief.sourceHealth)
        if (source.isHealthy()) healthy.push_back(source.sourceName);
    // With no healthy source there is no ground for calling the day empty, so the message speaks
    // of connecting one instead.
    if (healthy.empty())
        return {"Orvel cannot see anything yet.",
                "Nothing here is invented, so an unconnected source shows nothing rather than something plausible. "
                "Connect one and this fills in.",
                std::nullopt};
    // Both verbs follow the number of healthy sources: one reads "is current and has", two or more
    // read "are current and have".
    const bool one = healthy.size() == 1;
    return {"Nothing needs you today.",
            text::conjunctionList(healthy, calendar.locale()) + (one ? " is" : " are") + " current and " +
                (one ? "has" : "have") + " nothing outstanding. This is a real empty, not a broken one.",
            std::string("Standing work lives in Projects & Tasks.")};
}

}  // namespace

// The order of the push_back calls is the order of the blocks, so moving one moves it on the page.
// A block and the field it shows are set together; the slot blocks have no field in this state.
TodayState presentToday(const TodayInputs& in) {
    TodayState out;
    const auto& brief = in.brief;
    out.blocks.push_back(TodayBlock::header);
    // Once loaded, the heading follows the brief's own date, so a brief kept past midnight is
    // still headed by the day it describes. Before that there is only `now` to go by.
    out.header.date = formatSkeleton(in.hasLoaded ? brief.date : in.now, "EEEEMMMMd", in.calendar);
    if (in.hasLoaded) {
        out.header.assembled = "Assembled " + formatShortTime(brief.generatedAt, in.calendar);
        out.header.openingLine = brief.openingLine;
    }

    if (in.lastFailure) {
        const auto& f = *in.lastFailure;
        TodayFailureBanner banner;
        banner.tone = theme::colorFor(f.severity);
        banner.summary = f.summary;
        banner.recovery = f.recoveryAction;
        if (f.preservedInput) banner.preserved = "Preserved: " + *f.preservedInput;
        out.failure = std::move(banner);
    }

    // The owner's recorded corrections come from the journal, not the brief.
    CorrectionsState corrections;
    for (const auto& event : in.recentEvents)
        if (event.kind == OrvelEventKind::correction)
            corrections.rows.push_back(
                {event.id.rawValue, formatSkeleton(event.occurredAt, "jmmss", in.calendar), event.summary});
    // Taken before the rows are moved into the output, because the local list must not be read
    // after the move. Both the early return and the full path use it.
    const bool hasCorrections = !corrections.rows.empty();
    if (hasCorrections) out.corrections = std::move(corrections);

    // The first build is still running: say so, rather than an empty day.
    // The meeting preparation and the corrections do not wait for it.
    if (!in.hasLoaded) {
        // On this path the failure comes after the assembling block, while on the loaded path it
        // comes directly after the header. Chips, sections, sources and the sample banner stay
        // unset.
        out.assembling = AssemblingState{};
        out.blocks.push_back(TodayBlock::assembling);
        if (out.failure) out.blocks.push_back(TodayBlock::failure);
        out.blocks.push_back(TodayBlock::meetingPrepSlot);
        if (hasCorrections) out.blocks.push_back(TodayBlock::corrections);
        out.blocks.push_back(TodayBlock::missLedgerSlot);
        return out;
    }

    if (out.failure) out.blocks.push_back(TodayBlock::failure);
    if (brief.containsSampleData()) {
        SampleBannerState sample;
        // The stronger sentence needs every item to be a sample. With 2 samples among 5 items the
        // banner reads "2 of 5 items are still fixtures".
        if (brief.isEntirelySampleData()) {
            sample.heading = "Sample data";
            sample.sentence = "Every item below is fixture data. Nothing is connected.";
        } else {
            sample.heading = "Partly sample data";
            sample.sentence = std::to_string(brief.sampleItemCount()) + " of " + std::to_string(brief.items.size()) +
                              " items are still fixtures \u2014 each one is marked. Calendar items are real.";
        }
        out.sample = std::move(sample);
        out.blocks.push_back(TodayBlock::sample);
    }
    for (const auto& source : brief.unhealthySources()) {
        SourceRowState row;
        row.name = source.sourceName;
        // A source can be unhealthy without an active failure; its row then keeps the default tone
        // and offers no recovery.
        if (source.activeFailure) {
            row.tone = theme::colorFor(source.activeFailure->severity);
            row.recovery = source.activeFailure->recoveryAction;
        }
        row.title = sourceLine(source);
        out.sources.push_back(std::move(row));
    }
    if (!out.sources.empty()) out.blocks.push_back(TodayBlock::sources);
    out.blocks.push_back(TodayBlock::meetingPrepSlot);

    // Tests the brief before the lens is applied. A day whose items are all hidden by the lens is
    // not empty and goes to the company message further down.
    if (brief.items.empty()) {
        out.empty = emptyState(brief, in.calendar);
        out.blocks.push_back(TodayBlock::emptyState);
        out.blocks.push_back(TodayBlock::setupCardSlot);
    } else {
        out.blocks.push_back(TodayBlock::setupCardSlot);
        // The counts come from the brief's highlights, untouched by the lens, which is why
        // dayCounts() is told whether one is set and adds its footnote.
        if (brief.highlights) {
            out.counts = dayCounts(*brief.highlights, in.lens.has_value(), in.now, in.calendar);
            out.blocks.push_back(TodayBlock::dayCounts);
        }
        const auto lensed = lensedItems(brief.items, in.lens, in.offices);
        if (in.lens) {
            out.heldBackNote = presentHeldBackNote(lensed.heldSentence("item", "items"),
                                                   lensed.crossedSentence("item", "items"), lensed.heldCount(),
                                                   in.view.isShowingHeld);
            out.blocks.push_back(TodayBlock::heldBackNote);
        }
        if (!lensed.shown.empty()) {
            LevelChipState all;
            all.title = "All";
            // Counts are taken after the lens but before the level filter, so choosing a chip does
            // not change them: with 5 items shown, 2 of them critical, the chips read 5 and 2
            // whichever is selected.
            all.count = static_cast<int>(lensed.shown.size());
            all.isSelected = !in.view.levelFilter;
            all.help = "Every level.";
            out.chips.push_back(all);
            // Each level gets a chip, even at a count of zero, so the row of chips keeps its shape
            // from day to day.
            for (auto [level, raw] : EnumTraits<InterruptionLevel>::cases) {
                LevelChipState chip;
                chip.level = level;
                chip.title = displayName(level);
                chip.tint = theme::colorFor(level);
                chip.hasDot = true;
                chip.count = static_cast<int>(std::count_if(lensed.shown.begin(), lensed.shown.end(),
                                                            [&](const BriefItem& i) { return i.effectiveLevel() == level; }));
                chip.isSelected = in.view.levelFilter == level;
                chip.help = behavior(level);
                out.chips.push_back(chip);
            }
            if (in.view.levelFilter) out.filterDescription = behavior(*in.view.levelFilter);
            std::set<std::string> crossed;
            for (const auto& item : lensed.crossed) crossed.insert(item.id.rawValue);
            // Sections follow the order of the enum's cases, and those with no matching item are
            // skipped. If the filter matches nothing, no section remains, but the block is still
            // added below, so the chips stay there to change the filter.
            for (auto [section, raw] : EnumTraits<BriefSection>::cases) {
                std::vector<BriefItem> inSection;
                for (const auto& item : lensed.shown)
                    if (item.section == section && (!in.view.levelFilter || item.effectiveLevel() == *in.view.levelFilter))
                        inSection.push_back(item);
                if (inSection.empty()) continue;
                out.sections.push_back({section, displayName(section), cards(inSection, in.view, crossed, in.offices,
                                                                             in.calendar)});
            }
            out.blocks.push_back(TodayBlock::filterAndSections);
        } else {
            // Reached only with a lens set, since without one the shown list equals the brief's
            // items, which are not empty here. The fallback name just keeps the expression valid.
            out.companyEmpty = MessageCardState{
                "Nothing on today's brief belongs to " + (in.lens ? in.lens->name : std::string("this company")) + ".",
                "The day is not empty \u2014 the count above is the whole of it. Leave the company, or show what is "
                "being held back, to see the rest.",
                std::nullopt};
            out.blocks.push_back(TodayBlock::companyEmpty);
        }
        // Independent of the branch above: held items can be listed whether or not the company has
        // items of its own. The level filter does not apply to them.
        if (in.view.isShowingHeld && in.lens) {
            HeldBackListState list;
            list.heading = presentHeldBackHeading(in.lens->name);
            // The empty set means no card in this list is marked as crossed.
            list.cards = cards(lensed.held, in.view, {}, in.offices, in.calendar);
            out.heldBackList = std::move(list);
            out.blocks.push_back(TodayBlock::heldBackList);
        }
    }

    // Corrections and the miss ledger close the page on an empty day as well as on a full one.
    if (hasCorrections) out.blocks.push_back(TodayBlock::corrections);
    out.blocks.push_back(TodayBlock::missLedgerSlot);
    return out;
}

}  // namespace orvel
