/*
 * Reads an OmniFocus database into a plan, shows it as a preview and writes it to the task store
 * only when performImport() is called. Slow work runs on the executor with copies of what it
 * needs, and its completion changes the state through mutate(). Each completion first checks a
 * weak copy of alive_, so one that arrives after the model is gone touches nothing and does not
 * call its continuation. generation_ marks which preview still counts, and pending_ holds the plan
 * an import will write. Successfully choosing a database or refiling a folder ends in a new
 * preview.
 */
#include "OrvelUI/Projects/OmniFocusImportModel.h"

#include <cmath>

#include "OrvelCore/Support/Uuid.h"
#include "OrvelUI/Support/Sentences.h"
#include "OrvelUI/Support/SettingsChange.h"

namespace orvel {

namespace {

using Kind = OmniFocusOutcome::Kind;

// The pointer must hold an exception, as rethrowing an empty one is not allowed. Something thrown
// that is not a std::exception carries no text to show, so it gets a fixed sentence.
std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "An unknown error.";
    }
}

// The failure of remembering the chosen folder (`whilePreviewing` false) or
// of a preview's reads. A failure with nothing more to say has no recovery.
OmniFocusOutcome failedOutcome(const std::exception_ptr& error, bool whilePreviewing) {
    // Rethrowing is how the type behind the pointer is found. An OmniFocusError brings its own
    // summary and recovery; other types pass through the empty handler to the two cases below.
    try {
        std::rethrow_exception(error);
    } catch (const OmniFocusError& e) {
        return OmniFocusOutcome::failed(e.summary(), e.recoveryAction().value_or(""));
    } catch (...) {
    }
    if (whilePreviewing) return OmniFocusOutcome::failed("Orvel could not read that database.", describe(error));
    // Anything else is the settings refusing the write: choosing again would
    // fail the same way; the sentence names the settings folder instead.
    return OmniFocusOutcome::failed(settingsNotKept("The OmniFocus database you chose", error), "");
}

// Turns a level into a number for the comparisons in classify(). They count a lower number as less
// strict, so reordering the enumerators would change what is reported as cloud-eligible.
int rank(Sensitivity s) { return static_cast<int>(s); }

}  // namespace

// Copies out the folders still on a default filing. classify() stores a folder with isDefault
// false, which takes it off this list once the state is updated.
std::vector<OmniFocusFolderClassification> OmniFocusImportState::unclassified() const {
    std::vector<OmniFocusFolderClassification> out;
    for (const auto& c : classifications)
        if (c.isDefault) out.push_back(c);
    return out;
}

OmniFocusImportModel::OmniFocusImportModel(Wiring wiring) : w_(std::move(wiring)) {
    // The task store may be absent at construction and handed in later through attach(); until
    // then preview() and performImport() only call their continuation.
    mutate([&](OmniFocusImportState& s) { s.isReady = w_.tasks != nullptr; });
}

void OmniFocusImportModel::attach(std::shared_ptr<TaskRepository> tasks) {
    w_.tasks = std::move(tasks);
    mutate([&](OmniFocusImportState& s) { s.isReady = w_.tasks != nullptr; });
}

void OmniFocusImportModel::setOffices(OfficeDirectory offices) {
    mutate([&](OmniFocusImportState& s) { s.offices = std::move(offices); });
}

// Takes effect at the next preview: preview() copies the flag when it starts, and a plan already
// made is not changed.
void OmniFocusImportModel::setIncludeCompleted(bool include) {
    mutate([&](OmniFocusImportState& s) { s.includeCompleted = include; });
}

void OmniFocusImportModel::setOutcome(OmniFocusOutcome outcome) {
    mutate([&](OmniFocusImportState& s) { s.outcome = std::move(outcome); });
}

// Only the message goes; a pending plan stays and can still be imported. Progress from a read
// still under way is ignored from here on, since the outcome is no longer "reading".
void OmniFocusImportModel::dismissOutcome() { setOutcome(OmniFocusOutcome::idle()); }

void OmniFocusImportModel::load(std::function<void()> then) {
    struct Known {
        std::optional<std::filesystem::path> chosen;
        std::optional<Instant> lastWritten;
        std::vector<OmniFocusFolderClassification> classifications;
    };
    runForResult<Known>(
        *w_.executor,
        [store = w_.store, folders = w_.folders] {
            return Known{store->chosenPath(), store->databaseLastWritten(), folders.all()};
        },
        [this, alive = std::weak_ptr<int>(alive_), then = std::move(then)](Outcome<Known> known) {
            if (alive.expired()) return;
            // The three reads run as one job, so either all of them arrive or the state stays as
            // it was. The continuation is called in both cases.
            if (known.succeeded())
                mutate([&](OmniFocusImportState& s) {
                    s.chosenPath = known.value->chosen ? std::optional(known.value->chosen->string()) : std::nullopt;
                    s.databaseLastWritten = known.value->lastWritten;
                    s.classifications = known.value->classifications;
                });
            if (then) then();
        });
}

void OmniFocusImportModel::chooseDatabase(std::function<void()> then) {
    if (!w_.pick) {
        if (then) then();
        return;
    }
    FilePicking::Request request{.title = "Choose your OmniFocus database",
                                 .message = "Pick OmniFocus.ofocus. Orvel reads it once and never writes to it.",
                                 .prompt = "Read this database",
                                 .startingAt = w_.homeFolder,
                                 .suggestedName = std::nullopt,
                                 .folder = true};
    // The continuation is moved along from step to step and called where the chain ends: a
    // cancelled pick, a failed write or the end of the preview. As it is moved out of this
    // callback, the picker must answer no more than once.
    w_.pick(request, [this, alive = std::weak_ptr<int>(alive_),
                      then = std::move(then)](std::optional<std::filesystem::path> picked) mutable {
        if (alive.expired()) return;
        if (!picked) {
            if (then) then();
            return;
        }
        runForResult<bool>(
            *w_.executor,
            [store = w_.store, path = *picked] {
                store->remember(path);
                return true;
            },
            [this, alive, path = *picked, then = std::move(then)](Outcome<bool> outcome) mutable {
                if (alive.expired()) return;
                if (!outcome.succeeded()) {
                    setOutcome(failedOutcome(outcome.error, false));
                    if (then) then();
                    return;
                }
                // Shown only after the store has kept the path, so a refused write leaves the old
                // path in view. The preview has to come after remember() as well, since it reads
                // through the same store and is not handed the path.
                mutate([&](OmniFocusImportState& s) { s.chosenPath = path.string(); });
                preview(std::move(then));
            });
    });
}

std::optional<std::string> OmniFocusImportModel::freshnessNote(Instant now) const {
    const auto& written = state().databaseLastWritten;
    if (!written) return std::nullopt;
    // The difference is taken as seconds. 73800 seconds is 20.5 hours and gives "20 hours ago"; 60
    // hours is 2.5 days and gives "2 days ago", as both are cut and not rounded. A write time
    // later than now makes the hours negative and lands in the first case.
    const double hours = (now - *written) / 3600.0;
    if (hours < 2) return "OmniFocus last wrote this a few minutes ago.";
    if (hours < 36)
        return "OmniFocus last wrote this " + std::to_string(static_cast<long long>(std::trunc(hours))) +
               " hours ago.";
    return "OmniFocus last wrote this " + std::to_string(static_cast<long long>(std::trunc(hours / 24))) +
           " days ago — if you are pointed at an exported copy rather than the live database, this is how you "
           "would know.";
}

void OmniFocusImportModel::preview(std::function<void()> then) {
    if (!w_.tasks) {
        if (then) then();
        return;
    }
    // Later previews and imports raise generation_, so this copy tells the callbacks below whether
    // they still belong to the latest run.
    const auto generation = ++generation_;
    // Taken once, so the read and the plan work from the same instant.
    const Instant now = w_.clock->now();
    mutate([](OmniFocusImportState& s) {
        s.outcome = OmniFocusOutcome::reading();
        s.progress = OmniFocusStore::Progress{};
    });

    struct Preview {
        // Set as far as the reads got.
        std::optional<std::vector<OmniFocusFolderClassification>> classifications;
        std::optional<Instant> lastWritten;
        std::shared_ptr<const OmniFocusImport::Result> plan;
        std::exception_ptr error;
    };
    // Shared by the job, which fills it, and the completion, which reads it after the job has
    // ended.
    auto result = std::make_shared<Preview>();
    std::weak_ptr<int> alive = alive_;
    auto progress = [executor = w_.executor, alive, generation, this](const OmniFocusStore::Progress& p) {
        // The read reports progress from inside the job, so the change to the state is posted and
        // not made on the spot. The alive check must come first, because generation_ belongs to a
        // model that may be gone.
        executor->post([this, alive, generation, p] {
            if (alive.expired() || generation != generation_) return;
            // Only while that read is still under way.
            if (state().outcome.kind != Kind::reading || state().isImporting) return;
            mutate([&](OmniFocusImportState& s) { s.progress = p; });
        });
    };
    // The flag is read from the state here, before the job starts, so changing it during the read
    // does not affect this plan.
    w_.executor->run(
        [result, store = w_.store, folders = w_.folders, tasks = w_.tasks, now, progress,
         includeCompleted = state().includeCompleted] {
            try {
                auto items = store->read(now, progress);
                // Stored before the tasks are fetched: if tasks->projects() throws, the folders
                // and the write time still reach the state together with the failure.
                result->classifications = folders.all();
                result->lastWritten = store->databaseLastWritten();
                auto projects = tasks->projects(true);
                auto actions = tasks->actions(true);
                // Assigned last, so a plan is present only if every step before it succeeded;
                // otherwise error is set. The completion relies on having one or the other.
                result->plan = std::make_shared<const OmniFocusImport::Result>(
                    OmniFocusImport::plan(items, projects, actions, includeCompleted, now));
            } catch (...) {
                result->error = std::current_exception();
            }
        },
        [this, alive, generation, result, then = std::move(then)] {
            if (alive.expired()) return;
            // A newer preview, or an import since this one began, decides.
            if (generation == generation_) {
                mutate([&](OmniFocusImportState& s) {
                    if (result->classifications) s.classifications = *result->classifications;
                    // A missing write time does not wipe out one that is already known.
                    if (result->lastWritten) s.databaseLastWritten = result->lastWritten;
                    s.progress.reset();
                    if (result->plan) {
                        s.hasPending = true;
                        s.outcome = OmniFocusOutcome::previewed(result->plan->summary);
                    } else {
                        s.outcome = failedOutcome(result->error, true);
                    }
                });
                if (result->plan) pending_ = result->plan;
            }
            // Called for a superseded preview too, so whoever started it is not left waiting.
            if (then) then();
        });
}

void OmniFocusImportModel::performImport(std::function<void()> then) {
    // An import needs a plan from an earlier preview, and isImporting keeps a second call from
    // writing the same plan while the first is under way.
    if (!w_.tasks || !pending_ || state().isImporting) {
        if (then) then();
        return;
    }
    ++generation_;  // previews in flight no longer count
    // This copy keeps the plan for the write and the report even if a preview that finishes
    // meanwhile puts another in pending_.
    auto plan = pending_;
    mutate([](OmniFocusImportState& s) {
        s.outcome = OmniFocusOutcome::reading();
        s.progress.reset();
        s.isImporting = true;
    });
    runForResult<bool>(
        *w_.executor,
        [tasks = w_.tasks, plan] {
            tasks->save(plan->projects, plan->actions);
            return true;
        },
        [this, alive = std::weak_ptr<int>(alive_), plan, then = std::move(then)](Outcome<bool> outcome) {
            if (alive.expired()) return;
            if (!outcome.succeeded()) {
                // pending_ and hasPending are left as they are, so the import can be tried again
                // without a new preview.
                mutate([&](OmniFocusImportState& s) {
                    s.isImporting = false;
                    s.outcome = OmniFocusOutcome::failed(
                        "The import did not complete.",
                        "Nothing was written. Try again; if it persists, check Settings › Vault.");
                });
                if (then) then();
                return;
            }
            // A preview begun while this wrote may have read the store before
            // the write: it is dropped too.
            ++generation_;
            if (w_.recordEvent)
                w_.recordEvent(OrvelEvent{
                    .id = OrvelEventID(newUUIDString()),
                    .kind = OrvelEventKind::userAction,
                    .summary = "Imported from OmniFocus. " + plan->summary.sentence() +
                               " Orvel owns these now — OmniFocus is not consulted again unless you import from it.",
                    .occurredAt = w_.clock->now(),
                    .actor = OrvelActor::user(),
                    .office = std::nullopt,
                    .subject = std::nullopt,
                    .audit = AuditDetails{.action = "omnifocus.import",
                                          .toolOrModel = "OmniFocus package",
                                          .destination = "Vault tasks",
                                          .result = std::to_string(plan->projects.size()) + " projects, " +
                                                    std::to_string(plan->actions.size()) + " tasks"}});
            // This also drops a plan from a preview that both began and ended during the write,
            // which raising generation_ comes too late to stop.
            pending_.reset();
            mutate([&](OmniFocusImportState& s) {
                s.isImporting = false;
                s.hasPending = false;
                s.progress.reset();
                s.outcome = OmniFocusOutcome::imported(plan->summary);
            });
            // Called after the state is settled, so a listener that reads the model finds the
            // import finished and nothing pending.
            if (w_.onChange) w_.onChange();
            if (then) then();
        });
}

void OmniFocusImportModel::classify(const std::string& folder, const Office& office, Sensitivity sensitivity,
                                    std::function<void()> then) {
    struct Filed {
        OmniFocusFolderClassification previous;
        std::vector<OmniFocusFolderClassification> all;
        bool stored = false;
    };
    runForResult<Filed>(
        *w_.executor,
        [folders = w_.folders, folder, office, sensitivity] {
            Filed filed{folders.classification(folder), {}, false};
            const auto& previous = filed.previous;
            // Filing a folder as it is already filed stores nothing, and the completion then skips
            // the event and the preview. A default with the same office and sensitivity is still
            // written, because that clears isDefault and makes it a choice of the owner.
            if (previous.office.rawValue == office.rawValue && previous.sensitivity == sensitivity &&
                !previous.isDefault)
                return filed;
            folders.set(OmniFocusFolderClassification{folder, office, sensitivity, false});
            filed.all = folders.all();
            filed.stored = true;
            return filed;
        },
        [this, alive = std::weak_ptr<int>(alive_), folder, office, sensitivity,
         then = std::move(then)](Outcome<Filed> outcome) mutable {
            if (alive.expired()) return;
            if (!outcome.succeeded()) {
                // The state's classifications are not touched on this path, so the folder keeps
                // showing its earlier filing.
                setOutcome(OmniFocusOutcome::failed(
                    "Orvel could not keep how the folder \"" + folder + "\" is filed.",
                    sentences::joined(describe(outcome.error), "Nothing was changed; try again.")));
                if (then) then();
                return;
            }
            if (!outcome.value->stored) {
                if (then) then();
                return;
            }
            const auto& previous = outcome.value->previous;
            mutate([&](OmniFocusImportState& s) { s.classifications = outcome.value->all; });
            std::string summary = "Classified OmniFocus folder \"" + folder + "\" as " + state().offices.name(office) +
                                  " · " + displayName(sensitivity);
            // This looks at the change of level, while the audit destination below looks at the
            // new level alone. Going from restricted to a lower level adds the sentence and
            // records "Cloud-eligible"; going up to restricted adds nothing and records "On
            // device".
            if (rank(sensitivity) < rank(previous.sensitivity))
                summary += ". Tasks imported from it may now be sent to a permitted cloud model.";
            if (w_.recordEvent)
                w_.recordEvent(OrvelEvent{
                    .id = OrvelEventID(newUUIDString()),
                    .kind = OrvelEventKind::userAction,
                    .summary = summary,
                    .occurredAt = w_.clock->now(),
                    .actor = OrvelActor::user(),
                    .office = office,
                    .subject = std::nullopt,
                    .audit = AuditDetails{
                        .action = "omnifocus.classify",
                        .destination = rank(sensitivity) < rank(Sensitivity::restricted) ? "Cloud-eligible"
                                                                                         : "On device",
                        .result = std::string(rawValue(previous.sensitivity)) + " → " +
                                  std::string(rawValue(sensitivity))}});
            // A plan made earlier was built before this filing, so the database is read and
            // planned again. Without a task store, preview() just calls the continuation.
            preview(std::move(then));
        });
}

}  // namespace orvel
