#pragma once

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "OrvelCore/Records/MeetingLink.h"
#include "OrvelCore/Records/MemoryRecord.h"
#include "OrvelCore/Records/Note.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/TypedID.h"
#include "OrvelUI/Shell/OrvelSection.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

// The settings panes another screen may ask to open.
enum class SettingsPane { rules, calendars, slack, email, notifications, voice };

const std::vector<SettingsPane>& allSettingsPanes();
std::string_view rawValue(SettingsPane pane);
// Exactly one of the raw values, else nothing.
std::optional<SettingsPane> settingsPaneFromRaw(std::string_view raw);

// What a navigation asks the target section to open.
struct OrvelFocus {
    struct OpenNote {
        NoteID note;
        friend bool operator==(const OpenNote&, const OpenNote&) = default;
    };
    struct MeetingNotes {
        MeetingLink meeting;
        friend bool operator==(const MeetingNotes&, const MeetingNotes&) = default;
    };
    struct ShowMemory {
        MemoryRecord record;
        friend bool operator==(const ShowMemory&, const ShowMemory&) = default;
    };
    struct JournalEvent {
        OrvelEvent event;
        friend bool operator==(const JournalEvent&, const JournalEvent&) = default;
    };
    struct RevealProject {
        ProjectID project;
        friend bool operator==(const RevealProject&, const RevealProject&) = default;
    };
    struct RevealAction {
        TaskID action;
        friend bool operator==(const RevealAction&, const RevealAction&) = default;
    };
    struct OpenSettingsPane {
        SettingsPane pane;
        friend bool operator==(const OpenSettingsPane&, const OpenSettingsPane&) = default;
    };

    std::variant<OpenNote, MeetingNotes, ShowMemory, JournalEvent, RevealProject, RevealAction, OpenSettingsPane> value;

    static OrvelFocus note(NoteID id) { return {OpenNote{std::move(id)}}; }
    static OrvelFocus meetingNotes(MeetingLink link) { return {MeetingNotes{std::move(link)}}; }
    static OrvelFocus memory(MemoryRecord record) { return {ShowMemory{std::move(record)}}; }
    static OrvelFocus journalEvent(OrvelEvent event) { return {JournalEvent{std::move(event)}}; }
    static OrvelFocus project(ProjectID id) { return {RevealProject{std::move(id)}}; }
    static OrvelFocus action(TaskID id) { return {RevealAction{std::move(id)}}; }
    static OrvelFocus settingsPane(SettingsPane pane) { return {OpenSettingsPane{pane}}; }

    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    friend bool operator==(const OrvelFocus&, const OrvelFocus&) = default;
};

struct NavigatorState {
    OrvelSection section = OrvelSection::chiefOfStaff;
    std::optional<OrvelFocus> focus{};
    std::vector<OrvelSection> backStack{};     // oldest first
    std::vector<OrvelSection> forwardStack{};  // oldest first

    bool canGoBack() const { return !backStack.empty(); }
    bool canGoForward() const { return !forwardStack.empty(); }
    std::optional<OrvelSection> backTarget() const;
    std::optional<OrvelSection> forwardTarget() const;

    friend bool operator==(const NavigatorState&, const NavigatorState&) = default;
};

// Which section the main window shows, what it should open there, and a
// browser-like history of at most fifty sections. One per window; lives on
// the screen thread; not stored between launches.
class OrvelNavigator final : public Observable<NavigatorState> {
public:
    static constexpr std::size_t limit = 50;

    explicit OrvelNavigator(OrvelSection start);

    OrvelSection section() const { return state().section; }
    const std::optional<OrvelFocus>& focus() const { return state().focus; }
    bool canGoBack() const { return state().canGoBack(); }
    bool canGoForward() const { return state().canGoForward(); }
    std::optional<OrvelSection> backTarget() const { return state().backTarget(); }
    std::optional<OrvelSection> forwardTarget() const { return state().forwardTarget(); }

    // Sets the focus first, then moves to `target` when it is not already on
    // show: the current section is pushed (the oldest dropped past fifty)
    // and the forward history emptied.
    void go(OrvelSection target, std::optional<OrvelFocus> focusing = std::nullopt);
    void clearFocus();
    void goBack();
    void goForward();

private:
    void step(std::vector<OrvelSection> NavigatorState::*from, std::vector<OrvelSection> NavigatorState::*to);
};

}  // namespace orvel
