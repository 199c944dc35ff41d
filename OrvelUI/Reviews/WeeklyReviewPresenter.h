#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Reviews/WeeklyReviewModel.h"
#include "OrvelUI/Shell/OrvelTheme.h"

namespace orvel {

struct StatState {
    std::string value{};
    std::string label{};
    PaletteToken tone = PaletteToken::goldBright;
    bool isMuted = false;

    friend bool operator==(const StatState&, const StatState&) = default;
};

struct WeeklyScreenState {
    struct Stalled {
        std::string id{};
        std::string name{};
        std::string officeName{};
        std::string sentence{};
        friend bool operator==(const Stalled&, const Stalled&) = default;
    };
    struct Unkept {
        std::string title{};
        std::optional<std::string> weekday{};
        friend bool operator==(const Unkept&, const Unkept&) = default;
    };
    struct Waiting {
        std::string name{};
        std::optional<std::string> days{};  // "3d"
        PaletteToken daysTone = PaletteToken::textTertiary;
        friend bool operator==(const Waiting&, const Waiting&) = default;
    };
    struct OfficeRow {
        std::string name{};
        std::string figure{};  // "3 · 2h 30m"
        friend bool operator==(const OfficeRow&, const OfficeRow&) = default;
    };
    struct Proposal {
        std::string summary{};
        std::string rationale{};
        std::vector<std::string> questions{};
        bool buttonEnabled = false;
        friend bool operator==(const Proposal&, const Proposal&) = default;
    };

    std::string range{};  // "Dec 10 – Dec 16"
    std::string title = "The week";
    // "Reading…" while the first review is built: nothing below it has been
    // read yet, so nothing else is shown.
    std::optional<std::string> reading{};
    std::optional<std::string> headline{};

    bool coverageThin = false;
    std::string coverageSymbol{};
    std::string coverageSentence{};
    std::string noTrend{};

    std::vector<std::string> incomplete{};  // empty: no card
    std::vector<StatState> stats{};

    std::optional<std::string> stalledEmpty{};
    std::vector<Stalled> stalled{};

    bool unkeptTinted = false;
    std::optional<std::string> unkeptEmpty{};
    std::vector<Unkept> unkept{};
    std::optional<std::string> olderOverdue{};

    std::optional<std::string> waitingEmpty{};
    std::vector<Waiting> waiting{};
    std::optional<std::string> waitingMore{};

    std::string went{};
    std::vector<OfficeRow> offices{};
    std::string stated{};

    std::string cost{};

    std::optional<std::string> refusal{};
    std::optional<Proposal> proposal{};
    std::optional<std::string> lastWrite{};
    std::optional<std::string> vaultClosed{};

    friend bool operator==(const WeeklyScreenState&, const WeeklyScreenState&) = default;
};

// A review presented where it was built, before the model's own flags are
// laid over it: `screen` holds every part but the two lists, which grow with
// the Vault and stand apart so that a screen copies them only when they
// changed. `since` is the page it was compared with (the one the model held
// when the build began, or the one it names offices again); `stalledAsSince`
// and `unkeptAsSince` say whether each list reads as it did there.
struct WeeklyReviewPage {
    WeeklyScreenState screen{};
    std::vector<WeeklyScreenState::Stalled> stalled{};
    std::vector<WeeklyScreenState::Unkept> unkept{};
    OfficeDirectory offices{};  // the names it was presented with
    // What it names offices from, so that a renamed office is named again
    // without the review: each stalled row's office, and where the week went.
    std::vector<Office> stalledOffices{};
    WeeklyReview::Attention attention{};
    Instant generatedAt{};
    std::weak_ptr<const WeeklyReviewPage> since{};
    bool stalledAsSince = false;
    bool unkeptAsSince = false;
};

// The six titled sections' titles and notes, in order.
const std::vector<std::pair<std::string, std::string>>& weeklySections();

WeeklyScreenState presentWeeklyReview(const WeeklyReviewState& state, const OfficeDirectory& offices,
                                      const Calendar& calendar, const Clock& clock);

// Off the screen thread: `review` presented with `offices`, its lists
// compared with those of `since`.
WeeklyReviewPage presentWeeklyPage(const WeeklyReview& review, const OfficeDirectory& offices,
                                   const Calendar& calendar, const Clock& clock,
                                   const std::shared_ptr<const WeeklyReviewPage>& since);
// Off the screen thread: `page` with its offices named as in `offices`,
// compared with `page`; the same as presenting its review with them.
WeeklyReviewPage renamedWeeklyPage(const std::shared_ptr<const WeeklyReviewPage>& page,
                                   const OfficeDirectory& offices);
// The state's own parts (the reading, the button, the last write, the
// closed Vault) laid over `page`, a presentation of the state's review with
// its lists left out; the same as `presentWeeklyReview` but for the lists.
WeeklyScreenState presentWeeklyReview(const WeeklyReviewState& state, const WeeklyScreenState& page);

}  // namespace orvel
