/*
 * Turns the navigator's position and the company mode into plain values for the frame of the main
 * window, and supplies the text for sections that have no screen yet. Nothing is kept between
 * calls: presentRoot builds a whole new RootViewState each time, and its equality operator lets a
 * caller compare two results. Whether the mode holds a lens decides the header, the band and the
 * window title; the sidebar and toolbar depend on the navigator alone.
 */
#include "OrvelUI/Shell/RootPresenter.h"

#include "OrvelCore/Vocabulary/VaultManifest.h"

namespace orvel {

RootViewState presentRoot(const NavigatorState& navigator, const CompanyModeState& mode, const Calendar& calendar) {
    RootViewState out;
    out.section = navigator.section;
    out.headerTitle = "ORVEL";
    // Without a lens, band stays empty and the subtitle keeps its default tertiary tone, so only
    // this branch sets a tone.
    if (mode.lens) {
        out.headerSubtitle = "Inside " + mode.lens->name;
        out.headerSubtitleTone = PaletteToken::gold;
        const auto& lens = *mode.lens;
        CompanyBandState band;
        band.name = lens.name;
        // An empty role becomes no value, so the view has one test for "no role" and draws no
        // blank label.
        if (!lens.role.empty()) band.role = lens.role;
        // The skeleton asks for hour and minutes only, so the band names no day, even when the
        // company was entered on an earlier one.
        band.since = "since " + formatSkeleton(lens.enteredAt, "jmm", calendar);
        band.leaveShortcut = leaveCompanyShortcut;
        // Reads band.leaveShortcut, so that field must be filled first. Taking it from there keeps
        // the help text and the shortcut the same.
        band.leaveHelp = "Leave " + lens.name + " and show all of Orvel again. (" + band.leaveShortcut + ")";
        band.explanation = "Orvel is " + lens.name +
                           "'s chief of staff until you leave. Your other companies' work is held back, counted on "
                           "every screen it affects, and one click away. Never held back: anything critical, "
                           "cross-company conflicts, and Orvel's own, personal and family offices.";
        out.band = std::move(band);
        // The name comes from the lens, since band has been moved from by now.
        out.windowTitle = mode.lens->name + " · " + title(navigator.section);
    } else {
        out.headerSubtitle = "Chief of Staff · " + std::string(briefVersion);
        out.windowTitle = title(navigator.section);
    }
    // Groups and rows keep the order of allGroups() and sections(). A row is selected when it is
    // the navigator's section; if no group lists that section, no row is selected.
    for (auto g : allGroups()) {
        SidebarGroupRows group{title(g), {}};
        for (auto s : sections(g))
            group.rows.push_back(SidebarRow{s, shortTitle(s), std::string(systemImage(s)), s == navigator.section,
                                            s == OrvelSection::search ? std::optional<std::string>("Ctrl+F")
                                                                      : std::nullopt});
        out.groups.push_back(std::move(group));
    }
    // The button is always present. With no target it is disabled and its help is just the label;
    // with a target titled "Notes" the help reads "Back to Notes (Ctrl+[)".
    const auto back = navigator.backTarget();
    out.back = ToolbarButtonState{"Back", "chevron.left", back.has_value(),
                                  back ? "Back to " + title(*back) + " (Ctrl+[)" : "Back", "Ctrl+["};
    const auto forward = navigator.forwardTarget();
    out.forward = ToolbarButtonState{"Forward", "chevron.right", forward.has_value(),
                                     forward ? "Forward to " + title(*forward) + " (Ctrl+])" : "Forward", "Ctrl+]"};
    out.footerTitle = "Development build";
    out.footerDetail = "Nothing on screen is invented. Unconnected sources show nothing.";
    return out;
}

// The switch has no default case, so compilers that check enum switches can point out a new
// section without a case. Each result leaves chip at its default, "Not built yet".
std::optional<PlaceholderContent> placeholderFor(OrvelSection section) {
    // Shared by every placeholder below except Kivara's, which gives its own condition for
    // arriving.
    const std::string later = "Arrives in a later build, with its own screen.";
    switch (section) {
        case OrvelSection::search:
            return PlaceholderContent{title(section), "One search across notes, memory, people, projects and the journal.",
                                      later};
        case OrvelSection::chiefOfStaff:
            return PlaceholderContent{title(section),
                                      "The day's brief: scored and explained items, focus windows and what Orvel "
                                      "held back.",
                                      later};
        case OrvelSection::noticing:
            return PlaceholderContent{title(section), "What Orvel noticed across your sources, and what it proposes.",
                                      later};
        case OrvelSection::tomorrow:
            return PlaceholderContent{title(section), "A preview of tomorrow, built the evening before.", later};
        case OrvelSection::weeklyReview:
            return PlaceholderContent{title(section), "The weekly review: where the time went and what stalled.",
                                      later};
        case OrvelSection::constitution:
            return PlaceholderContent{title(section), "What you have said matters most, in your own words.", later};
        case OrvelSection::projects:
            return PlaceholderContent{title(section), "Projects and next actions, with the inbox and filters.", later};
        case OrvelSection::companies:
            return PlaceholderContent{title(section), "Your companies and offices: add, edit, archive and enter them.",
                                      later};
        case OrvelSection::knowledge:
            return PlaceholderContent{title(section), "Typed memory, and asking Orvel with the context behind each answer.",
                                      later};
        case OrvelSection::notes:
            return PlaceholderContent{title(section), "Notes with rich text, saved as you type.", later};
        case OrvelSection::people:
            return PlaceholderContent{title(section), "The people you deal with, their standing and affiliations.",
                                      later};
        case OrvelSection::kivara:
            return PlaceholderContent{
                title(section),
                "Where family and close friends live: their stories, the rituals, the letters, the archive. Its own "
                "office with restricted sensitivity, so cross-office access is a deliberate decision rather than an "
                "accident of storage.",
                "After the memory surface exists. This one is worth doing slowly."};
        case OrvelSection::office:
            return PlaceholderContent{title(section), "Orvel's job board: what its agents are doing and what it costs.",
                                      later};
        // Settings has its own screen, so the caller gets no placeholder to draw.
        case OrvelSection::settings: return std::nullopt;
    }
    // Reached only by a value outside the listed sections, which is treated as having no
    // placeholder.
    return std::nullopt;
}

}  // namespace orvel
