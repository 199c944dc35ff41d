#pragma once

// Light header for record headers: names the JSON value type and the codec
// template without pulling in the JSON library itself.

#include <nlohmann/json_fwd.hpp>

namespace orvel {

using Json = nlohmann::json;

class Decoder;

// Each record specialises Codec with
//   static Json encode(const T&);
//   static T decode(const Decoder&);
// Both live in the record's source file; Json.h supplies the codecs of the
// primitive types, lists and raw-value enumerations.
template <class T, class Enable = void>
struct Codec;

}  // namespace orvel
