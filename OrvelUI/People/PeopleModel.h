#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/People/PersonDirectory.h"
#include "OrvelCore/People/PersonRepository.h"
#include "OrvelCore/People/PersonStanding.h"
#include "OrvelCore/Proposals/ProposalRepository.h"
#include "OrvelCore/Records/SearchText.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelUI/People/PeopleIndexer.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

// What the list needs of one person, worked out once per load (off the
// screen thread) so that narrowing and drawing the list stays cheap.
struct PersonSummary {
    std::string displayName{};
    SearchText searchName{};
    bool restsOnAWeakName = false;
    std::optional<StatedStanding> standing{};
    std::optional<StatedAffiliation> affiliation{};
    PersonPlacement placement = PersonPlacement::unknown();
    std::string headline{};
    int waitingCount = 0;
};

// The directory as one load read it. Shared, never changed once made.
struct PeopleDirectory {
    std::vector<Person> records{};  // every record, the owner's own included
    std::vector<PersonStanding> standings{};  // the owner's own left out
    std::vector<PersonSummary> summaries{};   // one per standing, same order
    std::vector<PersonDirectory::Suggestion> suggestions{};  // the strongest, at most a panel's worth
    // One per suggestion: "left  ·  right", two people who share a name each
    // followed by what tells them apart. Worked out with the load, which
    // holds every record: the page only reads them.
    std::vector<std::string> suggestionTexts{};
    std::size_t suggestionsNotShown = 0;

    // The standing whose head has this id, or null.
    const PersonStanding* standing(const PersonID& id) const;
    const Person* record(const PersonID& id) const;
};

// The one empty directory every model starts from.
const std::shared_ptr<const PeopleDirectory>& emptyPeopleDirectory();

struct PeopleState {
    // Replaced whole by each successful load; compared by identity.
    std::shared_ptr<const PeopleDirectory> directory = emptyPeopleDirectory();
    bool isLoading = false;
    bool isIndexing = false;
    bool hasRead = false;
    std::optional<PeopleIndexer::Pass> lastPass{};
    std::optional<OrvelFailure> failure{};
    std::optional<std::string> lastNudge{};
    bool knowsWhoYouAre = false;
    int excludedAsYou = 0;
    // The last load could not read the task store: what is open with each
    // person is unknown, not nothing.
    bool tasksUnreadable = false;
    std::string search{};
    std::optional<PersonID> selected{};
    OfficeDirectory offices{};
    bool isConnected = false;  // a person store is attached
    bool canPropose = false;   // a proposal store is attached

    friend bool operator==(const PeopleState&, const PeopleState&) = default;
};

// The People section's model: the directory as last read from the Vault,
// the owner's own records left out, an indexing pass on demand, follow-up
// proposals and the owner's four corrections. Lives on the screen thread;
// every store, closure and journal call but `recordEvent` runs through the
// executor. A load that answers after a newer load or pass began is
// dropped. Operations never throw: failures become `failure`.
class PeopleModel final : public Observable<PeopleState> {
public:
    using RecordEvent = std::function<void(const OrvelEvent&)>;
    using IndexPass = std::function<PeopleIndexer::Pass(Instant)>;
    using Waiting = std::function<std::vector<PersonStanding::WaitingPair>(Instant)>;
    using OwnKeys = std::function<std::set<std::string>()>;

    PeopleModel(RecordEvent recordEvent, std::shared_ptr<Executor> executor, std::shared_ptr<const Clock> clock);
    ~PeopleModel() { *alive_ = false; }

    void attach(std::shared_ptr<PersonRepository> people, std::shared_ptr<TaskRepository> tasks,
                std::shared_ptr<ProposalRepository> proposals);
    // The closures run off the screen thread.
    void attach(IndexPass index, Waiting waiting, OwnKeys owner);

    // ---- reading ----
    const PeopleDirectory& directory() const { return *state().directory; }
    const std::vector<PersonStanding>& standings() const { return directory().standings; }
    // The standings narrowed by the search (case and accents folded), as
    // indexes into `standings`.
    std::vector<std::size_t> visible() const;
    static std::vector<std::size_t> visible(const PeopleDirectory& directory, const std::string& search);
    // Whether the search keeps anyone; stops at the first it keeps.
    static bool anyVisible(const PeopleDirectory& directory, const std::string& search);
    int peopleWaiting() const;
    const PersonStanding* selectedStanding() const;

    // ---- operations ----
    void load(Instant now);
    void reindex(Instant now);
    // A source changed (granted, another folder, stopped, its files): a pass
    // now, or, while one runs, one more once it has landed, however many
    // changes came meanwhile, so the last read follows the sources as they
    // are.
    void sourcesChanged(Instant now);
    void proposeFollowUp(const PersonStanding& standing, Instant now);
    void dismissFailure();
    void dismissNudge();
    void setSearch(std::string search);
    void select(std::optional<PersonID> id);
    void setOffices(OfficeDirectory offices);

    // ---- corrections ----
    void setStanding(const PersonStanding& standing, std::optional<std::string> relationship,
                     std::optional<Significance> significance, Instant now);
    void setAffiliation(const PersonStanding& standing, std::vector<Office> offices, Instant now);
    void separate(const Person& record, Instant now);
    void merge(const PersonStanding& absorbed, const PersonStanding& kept, Instant now);

    // The sentences the journal keeps.
    static std::string passSummary(const PeopleIndexer::Pass& pass);
    static std::string passNotes(const PeopleIndexer::Pass& pass);
    static std::string standingSentence(const std::string& name, const std::optional<StatedStanding>& before,
                                        const std::optional<StatedStanding>& after);
    static std::string affiliationSentence(const std::string& name, const std::optional<StatedAffiliation>& before,
                                           const std::optional<StatedAffiliation>& after,
                                           const OfficeDirectory& offices);

    // Builds what a load shows from the records read; pure. Possible
    // duplicates are looked for only among people sharing a name token.
    struct Built {
        std::shared_ptr<const PeopleDirectory> directory;
        bool knowsWhoYouAre = false;
        int excludedAsYou = 0;
        bool tasksUnreadable = false;
    };
    static Built build(std::vector<Person> records, const std::set<std::string>& own,
                       const std::optional<std::vector<NextAction>>& actions,
                       const std::vector<PersonStanding::WaitingPair>& waiting, bool findSuggestions = true);

    // How many loads have begun since the model was made.
    std::uint64_t loadsBegun() const { return generation_; }
    // How many passes over the sources have begun since the model was made.
    std::uint64_t passesBegun() const { return passesBegun_; }

private:
    void loadThen(Instant now, std::function<void()> then);
    // Applies `change` to the records as stored, off the screen thread; on
    // success journals `event` and reloads.
    void correct(PersonRepository::Change change, std::string verb, OrvelEvent event, Instant now);
    void fail(const std::exception_ptr& error, const std::string& verb);
    OrvelEvent event(OrvelEventKind kind, std::string summary, Instant now, OrvelActor actor, std::string action,
                     std::string result) const;

    RecordEvent recordEvent_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<PersonRepository> people_;
    std::shared_ptr<TaskRepository> tasks_;
    std::shared_ptr<ProposalRepository> proposals_;
    IndexPass index_;
    Waiting waiting_ = [](Instant) { return std::vector<PersonStanding::WaitingPair>{}; };
    OwnKeys owner_ = [] { return std::set<std::string>{}; };
    void indexingEnded();

    std::uint64_t generation_ = 0;  // of the newest load begun
    bool passWanted_ = false;       // a source changed while a pass ran
    std::uint64_t passesBegun_ = 0;
    int loadsInFlight_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
