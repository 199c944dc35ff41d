#pragma once

#include <optional>
#include <string_view>

#include "OrvelVoice/AudioBuffer.h"

namespace orvel {

// MPEG audio held in memory, decoded whole with libmpg123. Nothing when the
// bytes hold no audio it can decode.
std::optional<AudioBuffer> decodeMp3(std::string_view bytes);

}  // namespace orvel
