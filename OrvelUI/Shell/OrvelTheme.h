#pragma once

#include <string_view>

#include "OrvelCore/Interruptions/InterruptionLevel.h"
#include "OrvelCore/Vocabulary/AgentJob.h"
#include "OrvelCore/Vocabulary/AuthorityTier.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// The named colours every screen draws with: a dark green-black ground,
// pale text in three strengths, a gold accent and five signal colours.
enum class PaletteToken {
    background,
    sidebar,
    surface,
    surfaceRaised,
    hairline,
    hairlineStrong,
    gold,
    goldBright,
    goldDim,
    text,
    textSecondary,
    textTertiary,
    vital,
    caution,
    alarm,
    cool,
    sample,
};

// sRGB components 0-255 and an opacity 0-1.
struct Rgba {
    int red = 0;
    int green = 0;
    int blue = 0;
    double alpha = 1;

    Rgba withAlpha(double a) const { return {red, green, blue, alpha * a}; }
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

namespace theme {

Rgba color(PaletteToken token);
std::string_view name(PaletteToken token);

// Status vocabularies to palette colours.
PaletteToken colorFor(InterruptionLevel level);
PaletteToken colorFor(FailureSeverity severity);
PaletteToken colorFor(AuthorityTier tier);
PaletteToken colorFor(JobState state);
PaletteToken colorFor(Sensitivity sensitivity);

namespace spacing {
inline constexpr double hairline = 2;
inline constexpr double tight = 5;
inline constexpr double snug = 8;
inline constexpr double regular = 13;
inline constexpr double loose = 18;
inline constexpr double section = 26;
inline constexpr double page = 22;
}  // namespace spacing

namespace radius {
inline constexpr double card = 10;
inline constexpr double chip = 5;
}  // namespace radius

}  // namespace theme
}  // namespace orvel
