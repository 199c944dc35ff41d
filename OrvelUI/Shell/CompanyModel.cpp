/*
 * Keeps the directory of companies on screen in step with the stored one. The public methods each
 * describe a change as a function on a directory, together with the sentence to journal, and hand
 * it to edit, which tries it on a copy, queues the save and then shows, journals and reports the
 * result. Repeated presses are stopped by per-office guards that are set before edit and released
 * in its finished callback, so edit has to call that callback on refusal, success and failure
 * alike. Refusals and failed saves meet in refuse, while adopting the legacy seed uses the same
 * writer but its own reporting.
 */
#include "OrvelUI/Shell/CompanyModel.h"

#include "OrvelCore/People/CompanyProblem.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Support/Uuid.h"
#include "OrvelUI/Support/Sentences.h"

namespace orvel {

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string describe(const std::exception& e) { return e.what(); }

// Whether a press of `value` for `office` is queued: not when it is the
// value last pressed for it and that is still being saved.
template <class Value>
bool pressed(std::map<Office, std::pair<Value, int>>& pending, const Office& office, const Value& value) {
    // Each entry holds the last value pressed and how many saves are outstanding. Pressing A, A, B
    // for one office gives (A,1), a refusal, then (B,2); pressing A again is now accepted as
    // (A,3), because the last value was B.
    auto [at, fresh] = pending.try_emplace(office, value, 0);
    // A fresh entry already holds this very value, so without the fresh test the first press would
    // be refused too.
    if (!fresh && at->second.first == value) return false;
    at->second = {value, at->second.second + 1};
    return true;
}

// Takes one finished save off the count and forgets the office at zero. From (B,2), the first call
// leaves (B,1), so another B is still refused; the second erases the entry, and B can be pressed
// again.
template <class Value>
void settled(std::map<Office, std::pair<Value, int>>& pending, const Office& office) {
    auto at = pending.find(office);
    if (at != pending.end() && --at->second.second <= 0) pending.erase(at);
}

}  // namespace

// The base class is initialized before the members, so load runs while the store parameter is
// still whole; it is moved into store_ only afterwards. The first directory is therefore read
// during construction, not through the writer.
CompanyModel::CompanyModel(std::shared_ptr<CompanyStore> store, RecordEvent recordEvent, OnChange onChange,
                           std::shared_ptr<const Clock> clock, std::shared_ptr<Executor> executor, OnChange onShown)
    : Observable(CompanyModelState{.directory = store->load(), .lastFailure = std::nullopt}),
      store_(std::move(store)),
      recordEvent_(std::move(recordEvent)),
      onChange_(std::move(onChange)),
      onShown_(std::move(onShown)),
      clock_(std::move(clock)),
      writer_(std::make_unique<SettingsWriter>(std::move(executor))) {}

CompanyModel::~CompanyModel() = default;

// Lists built-in offices only and asks the directory's own rule for each, so the choices offered
// follow whatever that rule says.
std::vector<Office> CompanyModel::weighable() {
    std::vector<Office> out;
    for (const auto& office : Office::builtIn())
        if (OfficeDirectory::mayCarryStanding(office)) out.push_back(office);
    return out;
}

std::vector<Office> CompanyModel::renameable() {
    std::vector<Office> out;
    for (const auto& office : Office::builtIn())
        if (OfficeDirectory::mayBeRenamed(office)) out.push_back(office);
    return out;
}

// Adopts the seed through the writer and tells the caller whether anything was seeded. A failure
// does not call adopted at all; it is reported through the state and the journal instead.
void CompanyModel::adoptLegacySeed(bool vaultExistedBeforeThisRun, bool vaultStoredFromTheStart, Adopted adopted) {
    struct Seeded {
        bool seeded = false;
        OfficeDirectory directory{};
    };
    // Shared by the write step and the callback after it, both of which can run once this method
    // has returned.
    auto out = std::make_shared<Seeded>();
    writer_->write(
        [store = store_, out, vaultExistedBeforeThisRun, vaultStoredFromTheStart] {
            out->seeded = store->adoptLegacySeedIfNeeded(vaultExistedBeforeThisRun, vaultStoredFromTheStart);
            if (out->seeded) out->directory = store->load();
        },
        [this, out, adopted] {
            // Without a seed the shown directory stays as it is, but adopted still hears false. A
            // seed reaches onShown_ but not onChange_, and is not journaled here.
            if (out->seeded) {
                mutate([&](CompanyModelState& s) { s.directory = out->directory; });
                if (onShown_) onShown_(out->directory);
            }
            if (adopted) adopted(out->seeded);
        },
        [this, seeding = vaultExistedBeforeThisRun && !vaultStoredFromTheStart](std::exception_ptr error) {
            // A failure is reported only if the vault existed before this run and was not stored
            // from the start. With true and false it is reported; with true and true it is passed
            // over, as no seed was due.
            if (!seeding) return;
            std::string why;
            // An exception_ptr can be read only by throwing it again. Something other than a
            // std::exception carries no text, so why stays empty.
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                why = describe(e);
            } catch (...) {
            }
            // Nothing was stored, so the seed is still due: the next open
            // tries it again.
            auto f = failure(FailureKind::localService, "Orvel could not save the companies you had before.",
                             sentences::joined(why, "They are not listed until they are saved; nothing was changed."),
                             "Check that Orvel's settings folder can be written. Orvel tries again the next time "
                             "it opens.",
                             std::nullopt);
            mutate([&](CompanyModelState& s) {
                s.lastFailure = f;
                s.failedOffice.reset();
            });
            recordEvent_(OrvelEvent::failed(f, std::nullopt));
        });
}

// Ends the journal sentence for an added company, and for an edited one whose weight changed. No
// weight is a valid answer and gets its own sentence.
std::string CompanyModel::weightSentence(std::optional<Significance> weight) {
    if (!weight) return "How much it matters is not stated.";
    return "You said it is " + text::lowercased(displayName(*weight)) + ": " + explanation(*weight);
}

// While one add is outstanding a further one is dropped, even under a different name, and its
// finished callback is not called.
void CompanyModel::add(const std::string& name, const std::string& purpose, const std::string& role,
                       Sensitivity defaultSensitivity, std::optional<Significance> significance,
                       std::optional<Office> id, Finished finished) {
    // An add made before the last one landed (Create pressed twice) would
    // add the company a second time under the next id.
    if (adding_) return;
    // Set before edit, because a refused name makes edit call finished before it returns. Set
    // afterwards, the flag would stay true and block later adds.
    adding_ = true;
    // No office is passed, as the company does not exist yet; a failure then leaves failedOffice
    // empty and keeps the typed name as preserved input.
    edit(name, std::nullopt,
         [=](OfficeDirectory& d) {
             // The id is proposed inside the change, so it is worked out afresh against the stored
             // directory. If another edit has taken the id proposed on the trial, the saved
             // company and its journal entry use the new one.
             const Office office = id ? *id : Office(d.proposedID(name));
             d.add(Company{office, name, purpose, role, defaultSensitivity, significance, false});
             return Done{"Added the company " + d.name(office) + " as a new office, id " + quoted(office.rawValue) +
                             ". Its material defaults to " + displayName(defaultSensitivity) + ". " +
                             egressConsequence(defaultSensitivity) + " " + weightSentence(significance),
                         "company.create", office.rawValue, office};
         },
         [this, finished = std::move(finished)](bool kept) {
             // Released before the caller hears the result, so its callback can start another add.
             adding_ = false;
             if (finished) finished(kept);
         });
}

void CompanyModel::update(const Office& office, const Company& to, Finished finished) {
    // The sheet's Save can be pressed with the same fields again before the
    // first landed; that would write and journal the same change twice.
    if (!pressed(updating_, office, to)) return;
    edit(to.name, office,
         [=](OfficeDirectory& d) {
             const Company* before = d.company(office);
             // The old name and weight are copied out before the update, since the pointer leads
             // into the directory that is about to change.
             const std::string oldName = before ? before->name : d.name(office);
             const auto oldWeight = before ? before->significance : std::nullopt;
             d.update(office, to);
             const std::string newName = d.name(office);
             const auto newWeight = d.company(office) ? d.company(office)->significance : std::nullopt;
             // The names are read back from the directory rather than taken from the input, so the
             // sentence says what was kept. Names that count as equal are journaled as an edit,
             // not a rename.
             std::string sentence =
                 text::canonicallyEqual(newName, oldName)
                     ? "Edited the company " + newName + ". Its id is still " + quoted(office.rawValue) + "."
                     : "Renamed the company " + quoted(oldName) + " to " + quoted(newName) + ". Its id is still " +
                           quoted(office.rawValue) + ", so every record filed under it is unchanged.";
             // The weight is mentioned only when it changed; withdrawing it adds the sentence that
             // it is not stated.
             if (oldWeight != newWeight) sentence += " " + weightSentence(newWeight);
             return Done{sentence, "company.update", office.rawValue, office};
         },
         [this, office, finished = std::move(finished)](bool kept) {
             settled(updating_, office);
             if (finished) finished(kept);
         });
}

// Shares moving_ with restore, so while either is being saved for an office, both are ignored for
// it. An ignored press does not call finished.
void CompanyModel::archive(const Office& office, Finished finished) {
    // The row's button is there until the change lands; pressed again
    // meanwhile, it would journal the same change twice.
    if (!moving_.insert(office).second) return;
    // Read from the shown directory now, so the sentence uses the name the owner saw when pressing
    // the button.
    const std::string name = directory().name(office);
    edit(name, office,
         [=](OfficeDirectory& d) {
             d.archive(office);
             return Done{"Archived the company " + name + ". Nothing was deleted — every record filed under " +
                             quoted(office.rawValue) +
                             " keeps its office, and the company stops being offered for new work.",
                         "company.archive", office.rawValue, office};
         },
         [this, office, finished = std::move(finished)](bool kept) {
             moving_.erase(office);
             if (finished) finished(kept);
         });
}

void CompanyModel::restore(const Office& office, Finished finished) {
    // The row's button is there until the change lands; pressed again
    // meanwhile, it would journal the same change twice.
    if (!moving_.insert(office).second) return;
    const std::string name = directory().name(office);
    edit(name, office,
         [=](OfficeDirectory& d) {
             d.restore(office);
             return Done{"Restored the company " + name + ". It is offered for new work again.", "company.restore",
                         office.rawValue, office};
         },
         [this, office, finished = std::move(finished)](bool kept) {
             moving_.erase(office);
             if (finished) finished(kept);
         });
}

// An empty weight withdraws the one given earlier. It counts as a value of its own for the guard,
// so withdrawing while a weight is still being saved is accepted, and withdrawing twice in a row
// is not.
void CompanyModel::weigh(const Office& office, std::optional<Significance> weight, Finished finished) {
    // The picker can be set to the same weight again before the first
    // landed; that would journal the same change twice.
    if (!pressed(weighing_, office, weight)) return;
    const std::string name = directory().name(office);
    edit(std::nullopt, office,
         [=](OfficeDirectory& d) {
             d.weigh(office, weight);
             // The audit result is the weight's raw value, or "unstated" when it is withdrawn, so
             // the two can be told apart without reading the sentence.
             if (weight)
                 return Done{"Said " + name + " is " + text::lowercased(displayName(*weight)) + ": " +
                                 explanation(*weight) +
                                 " It now counts in conflicts and in how much a thing's consequences weigh, "
                                 "alongside the companies.",
                             "office.weigh", std::string(rawValue(*weight)), office};
             return Done{"Withdrew how much " + name +
                             " weighs. It is unstated again, and Orvel stops using it to weigh one thing against "
                             "another.",
                         "office.weigh", "unstated", office};
         },
         [this, office, finished = std::move(finished)](bool kept) {
             settled(weighing_, office);
             if (finished) finished(kept);
         });
}

// A missing or empty name asks for the default and is recorded with the result "default"; other
// text is recorded as "renamed".
void CompanyModel::rename(const Office& office, const std::optional<std::string>& name, Finished finished) {
    // The name field can commit the same text again before the first
    // landed; that would journal the same change twice.
    if (!pressed(renaming_, office, name)) return;
    edit(std::nullopt, office,
         [=](OfficeDirectory& d) {
             // Both names are read through the directory, before and after, so the sentence
             // follows the effect and not the text typed. If nothing changed it reads like "Left
             // Home Office called Home Office.", and the edit is still saved and journaled.
             const std::string before = d.name(office);
             d.renameBuiltIn(office, name);
             const std::string after = d.name(office);
             const std::string result = name && !name->empty() ? "renamed" : "default";
             if (text::canonicallyEqual(after, before))
                 return Done{"Left " + before + " called " + before + ".", "office.rename", result, office};
             return Done{"Renamed " + before + " to " + after +
                             ". Only the name changed — every record filed under " + quoted(office.rawValue) +
                             " is exactly where it was.",
                         "office.rename", result, office};
         },
         [this, office, finished = std::move(finished)](bool kept) {
             settled(renaming_, office);
             if (finished) finished(kept);
         });
}

// failedOffice says which office lastFailure is about, so the two are cleared together.
void CompanyModel::dismissFailure() {
    mutate([](CompanyModelState& s) {
        s.lastFailure.reset();
        s.failedOffice.reset();
    });
}

// Counts adopting the seed as well as edits, since both go through the one writer.
bool CompanyModel::isSaving() const { return writer_->isBusy(); }

// Runs the change twice, first on a copy and later on the stored directory. A change must
// therefore touch only the directory it is given, and capture its inputs by value because the
// second run can come after the caller has returned.
void CompanyModel::edit(const std::optional<std::string>& preserved, std::optional<Office> about, Change change,
                        Finished finished) {
    // Tried on what is shown first: a name or id the directory refuses is
    // said at once, and nothing is queued.
    Office office;
    try {
        OfficeDirectory trial = directory();
        // Kept from the trial so that a failed save can still name its office: the stored run may
        // fail before it has filled in Done. For an add this is the id proposed on the shown
        // directory.
        office = change(trial).office;
    } catch (const CompanyProblem&) {
        // This path finishes before edit returns, so callers must have set their guards already.
        refuse(std::current_exception(), preserved, about, std::nullopt);
        if (finished) finished(false);
        return;
    }
    struct Saved {
        OfficeDirectory directory{};
        Done done{};
    };
    auto saved = std::make_shared<Saved>();
    writer_->write(
        // Applied to the directory as stored now, so an edit made meanwhile
        // (another window, an earlier edit) is kept, not written over.
        [store = store_, change, saved] {
            OfficeDirectory next = store->load();
            // The stored directory can refuse what the trial accepted, for instance when an edit
            // made meanwhile took the name or id. That exception goes to the failure callback, and
            // nothing is saved.
            saved->done = change(next);
            store->save(next);
            saved->directory = std::move(next);
        },
        [this, saved, finished] {
            const auto& next = saved->directory;
            // The saved directory replaces the shown one only at this point, so the screen does
            // not run ahead of the store. An earlier failure is cleared in the same step.
            mutate([&](CompanyModelState& s) {
                s.directory = next;
                s.lastFailure.reset();
                s.failedOffice.reset();
            });
            // onShown_ is optional and tested first; recordEvent_ and onChange_ are called without
            // a test, so both have to be set.
            if (onShown_) onShown_(next);
            const auto& done = saved->done;
            recordEvent_(OrvelEvent{.id = OrvelEventID(newUUIDString()),
                                    .kind = OrvelEventKind::userAction,
                                    .summary = done.sentence,
                                    .occurredAt = clock_->now(),
                                    .actor = OrvelActor::user(),
                                    .office = done.office,
                                    .audit = AuditDetails{.action = done.action, .result = done.result}});
            // Comes before onChange_, so the guards are already released if that callback starts
            // another edit for the same office.
            if (finished) finished(true);
            onChange_(next);
        },
        [this, preserved, about, office, finished](std::exception_ptr error) {
            refuse(error, preserved, about, office);
            if (finished) finished(false);
        });
}

// Sorts by the kind of exception rather than by where it was thrown, since a CompanyProblem can
// come from the trial or from the stored run. The about office goes into the state and the other
// one into the journal; an add has none to show but may have an id to journal.
void CompanyModel::refuse(const std::exception_ptr& error, const std::optional<std::string>& preserved,
                          const std::optional<Office>& about, const std::optional<Office>& office) {
    std::optional<OrvelFailure> f;
    try {
        std::rethrow_exception(error);
    } catch (const CompanyProblem& problem) {
        // The directory turned the change down, so its own message is the summary and the advice
        // is to choose differently, not to check the disk.
        f = failure(FailureKind::action, problem.message(),
                    "An office is a data boundary, not a label — two of them sharing an id would share each "
                    "other's records. Nothing was changed.",
                    "Choose a different name or id.", preserved);
    } catch (const std::exception& e) {
        f = failure(FailureKind::localService, "Orvel could not save the change to your companies.",
                    sentences::joined(describe(e), "The change was not kept; nothing was changed."),
                    "Check that Orvel's settings folder can be written, then make the change again.", preserved);
    } catch (...) {
        // Nothing can be read from an exception of unknown type, so the detail leaves out the
        // reason.
        f = failure(FailureKind::localService, "Orvel could not save the change to your companies.",
                    "The change was not kept; nothing was changed.",
                    "Check that Orvel's settings folder can be written, then make the change again.", preserved);
    }
    // The directory is not touched: it was not changed ahead of the save, so there is nothing to
    // roll back.
    mutate([&](CompanyModelState& s) {
        s.lastFailure = f;
        s.failedOffice = about;
    });
    // A refused name or id names no office; a save that failed names the
    // one it was about.
    recordEvent_(f->kind == FailureKind::localService ? OrvelEvent::failed(*f, office) : OrvelEvent::failed(*f));
}

// Fills in what this model's failures share: blocked, put down to the user, stamped by the clock,
// tried once and not retried by itself. Callers supply only the kind, the wording and the input to
// keep.
OrvelFailure CompanyModel::failure(FailureKind kind, std::string summary, std::string detail, std::string recovery,
                                   std::optional<std::string> preserved) const {
    return OrvelFailure{.id = FailureID(newUUIDString()),
                        .kind = kind,
                        .severity = FailureSeverity::blocked,
                        .summary = std::move(summary),
                        .detail = std::move(detail),
                        .recoveryAction = std::move(recovery),
                        .preservedInput = std::move(preserved),
                        .occurredAt = clock_->now(),
                        .actor = OrvelActor::user(),
                        .subject = std::nullopt,
                        .attemptCount = 1,
                        .willRetry = false};
}

}  // namespace orvel
