#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "OrvelVoice/AudioBuffer.h"

namespace orvel {

// RIFF WAVE files of 16-bit PCM or 32-bit float samples, read into and
// written from memory. Used to feed recorded speech through the capture
// path and to keep synthesised speech in memory; nothing here writes audio
// to disk on the owner's behalf.
namespace wav {

// Throws std::runtime_error for a file that is not such a WAVE file.
AudioBuffer parse(std::string_view bytes);
AudioBuffer read(const std::filesystem::path& file);
// 16-bit PCM.
std::string encode(const AudioBuffer& audio);

}  // namespace wav

}  // namespace orvel
