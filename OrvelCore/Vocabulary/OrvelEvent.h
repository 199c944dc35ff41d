#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/AuditDetails.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/OrvelActor.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// The nine sorts of journal entry.
enum class OrvelEventKind { system, userAction, correction, authority, modelCall, job, delegation, failure, voice };

template <>
struct EnumTraits<OrvelEventKind> {
    static constexpr std::string_view name = "OrvelEventKind";
    static constexpr std::array cases{std::pair{OrvelEventKind::system, std::string_view{"system"}},
                                      std::pair{OrvelEventKind::userAction, std::string_view{"userAction"}},
                                      std::pair{OrvelEventKind::correction, std::string_view{"correction"}},
                                      std::pair{OrvelEventKind::authority, std::string_view{"authority"}},
                                      std::pair{OrvelEventKind::modelCall, std::string_view{"modelCall"}},
                                      std::pair{OrvelEventKind::job, std::string_view{"job"}},
                                      std::pair{OrvelEventKind::delegation, std::string_view{"delegation"}},
                                      std::pair{OrvelEventKind::failure, std::string_view{"failure"}},
                                      std::pair{OrvelEventKind::voice, std::string_view{"voice"}}};
};

// "System", "User action", "Model call", ...
std::string displayName(OrvelEventKind kind);

// One journal entry. The journal is append-only: an entry is never edited
// or removed, and a correction is a new entry. Its JSON form is a stored
// format every reader of the journal shares.
struct OrvelEvent {
    OrvelEventID id{};
    OrvelEventKind kind = OrvelEventKind::system;
    std::string summary{};
    Instant occurredAt{};
    OrvelActor actor = OrvelActor::system();
    std::optional<Office> office{};
    std::optional<OrvelReference> subject{};
    std::optional<AuditDetails> audit{};
    std::optional<OrvelFailure> failure{};

    // The entry that records `failure`: a fresh id, kind failure, and the
    // failure's summary, time (not now), actor and subject; no audit.
    static OrvelEvent failed(const OrvelFailure& failure, std::optional<Office> office = std::nullopt);

    friend bool operator==(const OrvelEvent&, const OrvelEvent&) = default;
};

template <>
struct Codec<OrvelEvent> {
    static Json encode(const OrvelEvent& event);
    static OrvelEvent decode(const Decoder& decoder);
};

}  // namespace orvel
