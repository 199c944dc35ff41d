/*
 * Holds the palette and decides which palette entry stands for each level, severity, tier, job
 * state or sensitivity. The colorFor() overloads return a token, not a colour; color() then turns
 * the token into channel values. Changing a value in color() therefore recolours everything mapped
 * to that token, while changing a mapping affects one kind of status. All functions are pure
 * lookups without shared state.
 */
#include "OrvelUI/Shell/OrvelTheme.h"

namespace orvel::theme {

// Channels run from 0 to 255, with opacity as a fraction in fourth place. The four backgrounds
// grow lighter from sidebar through background and surface to surfaceRaised, so a raised panel
// stands out from what lies beneath it.
Rgba color(PaletteToken token) {
    switch (token) {
        case PaletteToken::background: return {7, 17, 11};
        case PaletteToken::sidebar: return {4, 11, 7};
        case PaletteToken::surface: return {14, 25, 18};
        case PaletteToken::surfaceRaised: return {20, 35, 25};
        // White at low opacity lightens whatever is under it, so one token works on every surface.
        // Over background, ordinary blending gives a red channel of 255 * 0.07 + 7 * 0.93, about
        // 24.
        case PaletteToken::hairline: return {255, 255, 255, 0.07};
        case PaletteToken::hairlineStrong: return {255, 255, 255, 0.13};
        case PaletteToken::gold: return {198, 166, 100};
        case PaletteToken::goldBright: return {230, 206, 147};
        case PaletteToken::goldDim: return {140, 116, 66};
        case PaletteToken::text: return {230, 237, 231};
        case PaletteToken::textSecondary: return {150, 166, 155};
        case PaletteToken::textTertiary: return {99, 115, 106};
        case PaletteToken::vital: return {87, 182, 127};
        case PaletteToken::caution: return {223, 149, 64};
        case PaletteToken::alarm: return {210, 99, 95};
        case PaletteToken::cool: return {111, 160, 188};
        case PaletteToken::sample: return {156, 140, 201};
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new token lacks a case.
    return {};
}

// Each name repeats the enumerator's spelling, so renaming a token means changing its string too.
// The view points at a literal and stays valid.
std::string_view name(PaletteToken token) {
    switch (token) {
        case PaletteToken::background: return "background";
        case PaletteToken::sidebar: return "sidebar";
        case PaletteToken::surface: return "surface";
        case PaletteToken::surfaceRaised: return "surfaceRaised";
        case PaletteToken::hairline: return "hairline";
        case PaletteToken::hairlineStrong: return "hairlineStrong";
        case PaletteToken::gold: return "gold";
        case PaletteToken::goldBright: return "goldBright";
        case PaletteToken::goldDim: return "goldDim";
        case PaletteToken::text: return "text";
        case PaletteToken::textSecondary: return "textSecondary";
        case PaletteToken::textTertiary: return "textTertiary";
        case PaletteToken::vital: return "vital";
        case PaletteToken::caution: return "caution";
        case PaletteToken::alarm: return "alarm";
        case PaletteToken::cool: return "cool";
        case PaletteToken::sample: return "sample";
    }
    return "";
}

// Attention falls with the level: alarm, caution, then the two quieter text colours.
PaletteToken colorFor(InterruptionLevel level) {
    switch (level) {
        case InterruptionLevel::critical: return PaletteToken::alarm;
        case InterruptionLevel::important: return PaletteToken::caution;
        case InterruptionLevel::routine: return PaletteToken::textSecondary;
        case InterruptionLevel::archive: return PaletteToken::textTertiary;
    }
    return PaletteToken::textSecondary;
}

// A failed journal read in OrvelServices is degraded and shows as caution; a refused or failed
// write is blocked and shows as alarm.
PaletteToken colorFor(FailureSeverity severity) {
    switch (severity) {
        case FailureSeverity::notice: return PaletteToken::textSecondary;
        case FailureSeverity::degraded: return PaletteToken::caution;
        case FailureSeverity::blocked: return PaletteToken::alarm;
    }
    return PaletteToken::textSecondary;
}

PaletteToken colorFor(AuthorityTier tier) {
    switch (tier) {
        case AuthorityTier::observe: return PaletteToken::textSecondary;
        case AuthorityTier::prepare: return PaletteToken::cool;
        case AuthorityTier::confirmToAct: return PaletteToken::caution;
        // Shares the sample token, so a new value for sample changes this tier as well.
        case AuthorityTier::delegatedAutonomy: return PaletteToken::sample;
        case AuthorityTier::prohibited: return PaletteToken::alarm;
    }
    return PaletteToken::textSecondary;
}

PaletteToken colorFor(JobState state) {
    switch (state) {
        case JobState::queued: return PaletteToken::textSecondary;
        case JobState::running: return PaletteToken::cool;
        case JobState::waitingOnApproval: return PaletteToken::caution;
        // Blocked and failed jobs both use alarm, so colour alone cannot tell them apart; a view
        // needs text or an icon as well.
        case JobState::blocked: return PaletteToken::alarm;
        case JobState::succeeded: return PaletteToken::vital;
        case JobState::failed: return PaletteToken::alarm;
        case JobState::canceled: return PaletteToken::textTertiary;
    }
    return PaletteToken::textSecondary;
}

PaletteToken colorFor(Sensitivity sensitivity) {
    // A two-way test, not a switch: every sensitivity other than restricted gets caution,
    // including one added later, with no compiler warning.
    return sensitivity == Sensitivity::restricted ? PaletteToken::vital : PaletteToken::caution;
}

}  // namespace orvel::theme
