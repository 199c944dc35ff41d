#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Proposals/ProposalRepository.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelUI/Reviews/WeeklyReviewBuilder.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

struct WeeklyReviewPage;

struct WeeklyReviewState {
    WeeklyReview review{};
    // `review` as the screen draws it, made where it was built; none before
    // the first build, or without the offices to name.
    std::shared_ptr<const WeeklyReviewPage> page{};
    bool isLoading = false;
    std::optional<OrvelFailure> failure{};  // the last failed write
    std::optional<std::string> lastWrite{};
    bool canWriteFocusBlock = false;  // a proposal store is attached
    bool isWriting = false;

    friend bool operator==(const WeeklyReviewState&, const WeeklyReviewState&) = default;
};

// The week in review: builds it through its builder off the screen thread,
// with its page (presented with the offices as they were when it began, and
// its lists compared there with the page before), lands both and the end of
// the reading as one change, journals each one, and writes next week's focus block to Inbox &
// approvals as a proposal, never twice while one waits. When the offices
// are renamed, the page names them again off the screen thread. Lives on
// the screen thread.
class WeeklyReviewModel final : public Observable<WeeklyReviewState> {
public:
    struct Wiring {
        WeeklyReviewBuilder builder{};
        std::function<void(const OrvelEvent&)> recordEvent{};
        std::shared_ptr<Executor> executor{};
        std::shared_ptr<const Clock> clock{};
        // The offices a page names, read on the screen thread when a build
        // begins; without them no page is made.
        std::function<OfficeDirectory()> offices{};
    };

    explicit WeeklyReviewModel(Wiring wiring);
    ~WeeklyReviewModel() { *alive_ = false; }

    // The Vault opened. Starts no build, but a build under way when the
    // sources change is superseded by one over the new sources.
    void attach(std::shared_ptr<TaskRepository> tasks, std::shared_ptr<PersonRepository> people,
                std::shared_ptr<JournalRepository> journal, std::shared_ptr<ProposalRepository> proposals,
                WeeklyReviewBuilder::Waiting waiting);

    // Builds when the review has no source health yet.
    void loadIfNeeded();
    // Builds, stores and journals a review for `now`; ignored while one runs.
    void reload(Instant now);
    // Proposes next week's focus block.
    void writeFocusBlock(Instant now);
    void dismissWrite();
    void dismissFailure();
    // The offices may have been renamed: a page that names them otherwise
    // is made again with the new names off the screen thread (the lists
    // copied there, the review not read), and lands as one change. Does
    // nothing while one is being made; its landing looks again.
    void officesChanged();

    // The review held before the first build.
    static WeeklyReview emptyReview(Instant at);
    // The "review.weekly" summary.
    static std::string summary(const WeeklyReview& review, Instant now, const Calendar& calendar);

private:
    void startBuild(Instant now);

    Wiring wiring_;
    std::shared_ptr<ProposalRepository> proposals_;
    std::uint64_t generation_ = 0;
    bool renaming_ = false;  // a page is being made again with new names
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
