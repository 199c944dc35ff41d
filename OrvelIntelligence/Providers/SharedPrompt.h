#pragma once

#include <string>

#include "OrvelCore/Context/AssembledContext.h"
#include "OrvelIntelligence/Models/ModelRequest.h"

namespace orvel {

// The two texts every model call is made of, the same for every provider:
// the standing instructions (who Orvel is, how it speaks, the task's
// authority, how to treat the context) and the user message (the context,
// the instruction and, for JSON, the output contract). Pure functions.

// Five paragraphs separated by a blank line.
std::string systemPrompt(const AssembledContext& context);
// The same without "Keep responses focused and brief.", for the small
// on-device model.
std::string onDeviceSystemPrompt(const AssembledContext& context);
// The context piece (only when the rendered context is not empty), the
// instruction and the JSON line (only for a JSON contract), joined by a
// blank line.
std::string userPrompt(const ModelRequest& request);

}  // namespace orvel
