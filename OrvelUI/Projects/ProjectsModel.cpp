/*
 * Reads projects and actions from the task store into a shared portfolio, filters and counts them
 * for display, and sends the owner's edits back. Each edit passes through write, which runs the
 * store call on the executor and, once it succeeds, records an event, rereads everything through
 * reload and then reports to onChange and the caller. A generation counter lets only the newest
 * read change the state, and a weak reference to alive_ makes results that arrive after the
 * model's destruction fall away. With no store attached, a read does nothing and a write ends in a
 * failure.
 */
#include "OrvelUI/Projects/ProjectsModel.h"

#include "OrvelCore/Support/Errors.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Support/Uuid.h"

namespace orvel {

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Rethrowing is how the stored exception's type becomes known, so that what() can be used. The
// pointer must hold an exception, because rethrowing a null one is undefined.
std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "An unknown error.";
    }
}

Provenance ownerMade(Instant now) {
    return Provenance(Provenance::Source::human(OrvelActor::user()), now, Freshness::live());
}

}  // namespace

ProjectsModel::ProjectsModel(std::shared_ptr<TaskRepository> tasks, RecordEvent recordEvent, OnChange onChange,
                             std::shared_ptr<Executor> executor, std::shared_ptr<const Clock> clock,
                             Calendar calendar)
    : tasks_(std::move(tasks)),
      recordEvent_(std::move(recordEvent)),
      onChange_(std::move(onChange)),
      executor_(std::move(executor)),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)) {
    // Tests the member because the parameter of the same purpose has been moved from by now.
    mutate([&](ProjectsState& s) { s.isReady = tasks_ != nullptr; });
}

// Clearing hasLoaded_ makes the next loadIfNeeded read the new store. Nothing is read here, so the
// portfolio already in the state stays until then. A null store sets isReady back to false.
void ProjectsModel::attach(std::shared_ptr<TaskRepository> tasks) {
    tasks_ = std::move(tasks);
    hasLoaded_ = false;
    mutate([&](ProjectsState& s) { s.isReady = tasks_ != nullptr; });
}

void ProjectsModel::loadIfNeeded(std::function<void()> then) {
    // hasLoaded_ is set when a read starts, not when it succeeds. After a failed read this still
    // returns at once, and only reload tries again; hasRead in the state tells whether the last
    // read worked.
    if (hasLoaded_) {
        if (then) then();
        return;
    }
    reload(std::move(then));
}

void ProjectsModel::reload(std::function<void()> then) {
    if (!tasks_) {
        if (then) then();
        return;
    }
    hasLoaded_ = true;
    // Each read remembers its own number. If reads 1 and 2 are both under way, readGeneration_ is
    // 2, so the result of read 1 is dropped even when it arrives last.
    const auto generation = ++readGeneration_;
    mutate([](ProjectsState& s) { s.isLoading = true; });
    struct Read {
        std::shared_ptr<const ProjectPortfolio> portfolio;
    };
    // The work captures copies of the store and clock pointers and not the model, so it can finish
    // after the model is destroyed or has been given another store.
    runForResult<Read>(
        *executor_,
        [store = tasks_, clock = clock_] {
            auto projects = store->projects(true);
            auto actions = store->actions(true);
            return Read{std::make_shared<const ProjectPortfolio>(
                ProjectPortfolio::from(std::move(projects), std::move(actions), clock->now()))};
        },
        [this, alive = std::weak_ptr<int>(alive_), generation, then = std::move(then)](Outcome<Read> outcome) {
            // Has to come before any member is touched, since `this` may no longer exist. In that
            // case `then` is not called either.
            if (alive.expired()) return;
            // A read that a newer one overtook leaves the newer one's answer.
            if (generation == readGeneration_) {
                if (outcome.succeeded()) {
                    // Portfolio and flags change in one mutate, so no listener sees the new
                    // entries with the old failure or with isLoading still set.
                    mutate([&](ProjectsState& s) {
                        s.portfolio = outcome.value->portfolio;
                        s.failure.reset();
                        s.hasRead = true;
                        s.isLoading = false;
                    });
                } else {
                    auto f = failure(FailureSeverity::blocked, "Orvel could not read your projects.",
                                     describe(outcome.error), "Check the Vault in Settings › Vault.", std::nullopt);
                    // The portfolio is left alone, so the entries of the last good read stay
                    // beside the failure. isLoading is cleared here too, or the screen would seem
                    // to load forever.
                    mutate([&](ProjectsState& s) {
                        s.failure = f;
                        s.hasRead = false;
                        s.isLoading = false;
                    });
                }
            }
            // Runs after failed and overtaken reads as well, so callers must not take it as a sign
            // of success.
            if (then) then();
        });
}

void ProjectsModel::setOffices(OfficeDirectory offices) {
    mutate([&](ProjectsState& s) { s.offices = std::move(offices); });
}
void ProjectsModel::setOfficeFilter(std::optional<Office> office) {
    mutate([&](ProjectsState& s) { s.officeFilter = std::move(office); });
}
void ProjectsModel::setStatusFilter(std::optional<ProjectStatus> status) {
    mutate([&](ProjectsState& s) { s.statusFilter = status; });
}
void ProjectsModel::setShowsCompleted(bool shows) {
    mutate([&](ProjectsState& s) { s.showsCompleted = shows; });
}
void ProjectsModel::setDraftTitle(std::string text) {
    mutate([&](ProjectsState& s) { s.draftTitle = std::move(text); });
}
void ProjectsModel::clearFiltersForReveal() {
    mutate([](ProjectsState& s) {
        s.officeFilter.reset();
        s.statusFilter.reset();
        s.showsCompleted = true;
    });
}
void ProjectsModel::dismissFailure() {
    mutate([](ProjectsState& s) { s.failure.reset(); });
}

std::vector<const ProjectPortfolio::Entry*> ProjectsModel::visible(Instant now) const { return visible(state(), now); }

// An entry must pass every filter that is set; an unset filter lets everything through. The status
// filter compares the status derived for `now`, so the same portfolio can give another list later.
// The pointers lead into s.portfolio and are valid only while something holds that portfolio: a
// reload replaces the model's own and may free it.
std::vector<const ProjectPortfolio::Entry*> ProjectsModel::visible(const ProjectsState& s, Instant now) {
    std::vector<const ProjectPortfolio::Entry*> out;
    for (const auto& entry : s.portfolio->entries) {
        if (!s.showsCompleted && entry.project.isFinished()) continue;
        if (s.officeFilter && *s.officeFilter != entry.project.office) continue;
        if (s.statusFilter && *s.statusFilter != entry.derivedStatus(now)) continue;
        out.push_back(&entry);
    }
    return out;
}

std::size_t ProjectsModel::count(ProjectStatus status, Instant now) const {
    std::size_t n = 0;
    for (const auto& entry : portfolio().entries)
        if (entry.derivedStatus(now) == status) ++n;
    return n;
}

std::string ProjectsModel::headline(Instant now) const { return headline(state(), now); }

// Sums up the whole portfolio regardless of the filters. With 2 active, 1 blocked and no stalled
// entries and 5 open tasks it gives "2 moving · 1 waiting on someone · 5 open tasks": the moving
// and open parts are always there, the other two only above zero.
std::string ProjectsModel::headline(const ProjectsState& s, Instant now) {
    if (!s.isReady) return "Orvel has not opened the Vault yet, so nothing here has been read.";
    const auto& p = *s.portfolio;
    if (p.isEmpty()) return "Nothing here yet. Import from OmniFocus in Settings, or add something below.";
    // The open count starts with the unfiled actions, which belong to no entry and would be missed
    // by the loop.
    std::size_t moving = 0, waiting = 0, stalled = 0, open = p.unfiled.size();
    for (const auto& entry : p.entries) {
        switch (entry.derivedStatus(now)) {
            case ProjectStatus::active: ++moving; break;
            case ProjectStatus::blocked: ++waiting; break;
            case ProjectStatus::stalled: ++stalled; break;
            default: break;
        }
        // Outside the switch, so entries whose status has no counter of its own still add their
        // open tasks.
        open += entry.openCount();
    }
    std::string out = std::to_string(moving) + " moving";
    if (waiting > 0) out += " · " + std::to_string(waiting) + " waiting on someone";
    if (stalled > 0) out += " · " + std::to_string(stalled) + " stalled";
    out += " · " + std::to_string(open) + " open task" + (open == 1 ? "" : "s");
    return out;
}

// Searches the portfolio last read, so the result is empty both for an unfiled task and for one
// that is not in that read.
std::optional<ProjectID> ProjectsModel::project(const TaskID& task) const {
    for (const auto& entry : portfolio().entries)
        for (const auto& action : entry.actions)
            if (action.id == task) return entry.project.id;
    return std::nullopt;
}

// ---- writes -------------------------------------------------------------------

OrvelFailure ProjectsModel::failure(FailureSeverity severity, std::string summary, std::string detail,
                                    std::string recovery, std::optional<std::string> preserved) const {
    // Only builds the value; the caller has to put it into the state for it to show.
    return OrvelFailure{.id = FailureID(newUUIDString()),
                        .kind = FailureKind::localService,
                        .severity = severity,
                        .summary = std::move(summary),
                        .detail = std::move(detail),
                        .recoveryAction = std::move(recovery),
                        .preservedInput = std::move(preserved),
                        .occurredAt = clock_->now(),
                        .actor = OrvelActor::system(),
                        .subject = std::nullopt,
                        .attemptCount = 1,
                        .willRetry = false};
}

// Common path of all edits. `done` gets false when there is no store or the store call throws, and
// true once the reread has ended, even if that reread failed. It is not called when the model is
// destroyed first.
void ProjectsModel::write(Write w, Done done, std::function<void()> afterSuccess) {
    if (!done) done = [](bool) {};
    if (!tasks_) {
        auto f = failure(FailureSeverity::blocked, "Orvel could not " + w.verb + " — the Vault is not open yet.",
                         "Projects and tasks live in the Vault, and it had not finished opening.",
                         w.preserved ? "Your words are still here. Try again in a moment."
                                     : "Nothing was changed. Try again in a moment.",
                         w.preserved);
        mutate([&](ProjectsState& s) { s.failure = f; });
        done(false);
        return;
    }
    // The returned true only gives runForResult a value to carry. A refusal is signalled by an
    // exception from `apply`, which arrives as an outcome that did not succeed.
    runForResult<bool>(
        *executor_,
        [store = tasks_, apply = w.apply] {
            apply(*store);
            return true;
        },
        [this, alive = std::weak_ptr<int>(alive_), w, done = std::move(done),
         afterSuccess = std::move(afterSuccess)](Outcome<bool> outcome) {
            if (alive.expired()) return;
            if (!outcome.succeeded()) {
                auto f = failure(FailureSeverity::degraded, "Orvel could not " + w.verb + ".",
                                 describe(outcome.error),
                                 w.preserved
                                     ? "Your words are still here. Try again; if it persists, check Settings › Vault."
                                     : "The change was not saved. Try again; if it persists, check Settings › Vault.",
                                 w.preserved);
                mutate([&](ProjectsState& s) { s.failure = f; });
                done(false);
                return;
            }
            // Reached only after the store call returned normally, so a refused change leaves no
            // event behind.
            if (recordEvent_)
                recordEvent_(OrvelEvent{.id = OrvelEventID(newUUIDString()),
                                        .kind = OrvelEventKind::userAction,
                                        .summary = w.sentence,
                                        .occurredAt = clock_->now(),
                                        .actor = OrvelActor::user(),
                                        .office = std::nullopt,
                                        .subject = std::nullopt,
                                        .audit = AuditDetails{.action = w.action, .result = "saved"}});
            // Runs before the reread, so a draft field cleared here is already empty when onChange
            // and `done` are called.
            if (afterSuccess) afterSuccess();
            reload([this, alive, done] {
                if (alive.expired()) return;
                if (onChange_) onChange_();
                done(true);
            });
        });
}

void ProjectsModel::addProject(const std::string& name, const Office& office, Done done) {
    const std::string trimmedName = text::trimmed(name);
    // A blank name ends with false but sets no failure, and the store is not touched.
    if (trimmedName.empty()) {
        if (done) done(false);
        return;
    }
    // One reading of the clock serves the created, modified and provenance times, which keeps them
    // equal.
    const Instant now = clock_->now();
    Project project{.id = ProjectID(newUUIDString()),
                    .name = trimmedName,
                    .purpose = "",
                    .status = ProjectStatus::active,
                    .office = office,
                    .sensitivity = Sensitivity::restricted,
                    .createdAt = now,
                    .modifiedAt = now,
                    .provenance = ownerMade(now)};
    // The sentence and the saved project use the trimmed name, while the failure would keep the
    // name exactly as typed.
    write({"Created the project " + quoted(trimmedName) + " in " + state().offices.name(office) + ".",
           "project.create", "add that project", name,
           [project](TaskRepository& store) { store.save(project); }},
          std::move(done));
}

void ProjectsModel::addAction(const std::optional<ProjectID>& projectID, Done done) {
    // The untrimmed text is kept for two uses: as the preserved input of a failure, and to check
    // after the write whether the field still holds the same text.
    const std::string typed = state().draftTitle;
    const std::string title = text::trimmed(typed);
    if (title.empty()) {
        if (done) done(false);
        return;
    }
    // These values stand when there is no project or when it is not in the loaded portfolio.
    // Otherwise the action takes office and sensitivity from its project.
    Office office = Office::chiefOfStaff();
    Sensitivity sensitivity = Sensitivity::restricted;
    if (projectID)
        for (const auto& entry : portfolio().entries)
            if (entry.project.id == *projectID) {
                office = entry.project.office;
                sensitivity = entry.project.sensitivity;
                break;
            }
    const Instant now = clock_->now();
    NextAction action{.id = TaskID(newUUIDString()),
                      .title = title,
                      .project = projectID,
                      .office = office,
                      .sensitivity = sensitivity,
                      .sortOrder = 0,
                      .createdAt = now,
                      .modifiedAt = now,
                      .provenance = ownerMade(now)};
    write({"Added " + quoted(title) + ".", "task.create", "save that change", typed,
           [action](TaskRepository& store) { store.save(action); }},
          std::move(done), [this, typed] {
              // Text typed while the write was under way stays in the field.
              if (state().draftTitle == typed) setDraftTitle("");
          });
}

std::function<void(TaskRepository&)> ProjectsModel::edit(const NextAction& action,
                                                         std::function<void(NextAction&)> change) const {
    // Applied to the action as stored when the write runs, so an edit sets
    // only its own fields and never brings back a deleted task.
    return [id = action.id, at = clock_->now(), change = std::move(change)](TaskRepository& store) {
        // The time was taken when edit was called, not when this runs. A false result means the id
        // was not found; the exception below then turns it into a failure in write instead of a
        // silent success.
        const auto saved = store.updateAction(id, [&](NextAction& stored) {
            // Must come before `change`, because toggleComplete copies modifiedAt into
            // completedAt.
            stored.modifiedAt = at;
            change(stored);
        });
        if (!saved) throw OrvelError("That task is no longer in the Vault.");
    };
}

void ProjectsModel::toggleComplete(const NextAction& action, Done done) {
    // The direction comes from the action the caller saw, not from the stored one, so the sentence
    // and the change agree.
    const bool reopening = action.isComplete();
    write({(reopening ? "Reopened " : "Completed ") + quoted(action.title) + ".",
           reopening ? "task.reopen" : "task.complete", "save that change", std::nullopt,
           edit(action,
                [reopening](NextAction& a) {
                    // If the stored action is already complete, completing it again keeps its
                    // first completion time.
                    if (reopening)
                        a.completedAt.reset();
                    else if (!a.completedAt)
                        a.completedAt = a.modifiedAt;  // the time of this edit
                })},
          std::move(done));
}

void ProjectsModel::setFlagged(const NextAction& action, bool flagged, Done done) {
    write({(flagged ? "Flagged " : "Unflagged ") + quoted(action.title) + ".", "task.flag", "save that change",
           std::nullopt, edit(action, [flagged](NextAction& a) { a.isFlagged = flagged; })},
          std::move(done));
}

// An empty `due` clears the date. The sentence gives the date in calendar_ without a time of day,
// while the full instant is stored.
void ProjectsModel::setDue(const NextAction& action, std::optional<Instant> due, Done done) {
    const std::string sentence =
        due ? "Set " + quoted(action.title) + " due " + formatDate(*due, DateStyle::medium, DateStyle::none, calendar_) +
                  "."
            : "Cleared the due date on " + quoted(action.title) + ".";
    write({sentence, "task.due", "save that change", std::nullopt,
           edit(action, [due](NextAction& a) { a.dueBy = due; })},
          std::move(done));
}

// An empty projectID takes the action out of its project. Only the project field and the modified
// time change; office and sensitivity stay as stored.
void ProjectsModel::move(const NextAction& action, const std::optional<ProjectID>& projectID, Done done) {
    std::string sentence = "Took " + quoted(action.title) + " out of its project.";
    if (projectID)
        for (const auto& entry : portfolio().entries)
            if (entry.project.id == *projectID) {
                sentence = "Filed " + quoted(action.title) + " under " + entry.project.name + ".";
                break;
            }
    write({sentence, "task.file", "save that change", std::nullopt,
           edit(action, [projectID](NextAction& a) { a.project = projectID; })},
          std::move(done));
}

void ProjectsModel::deleteAction(const NextAction& action, Done done) {
    // Copies the id into the work, since the caller's reference may be gone when the executor runs
    // it.
    write({"Deleted " + quoted(action.title) + ".", "task.delete", "delete that task", std::nullopt,
           [id = action.id](TaskRepository& store) { store.deleteAction(id); }},
          std::move(done));
}

}  // namespace orvel
