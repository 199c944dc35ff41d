#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Records/MeetingLink.h"
#include "OrvelCore/Records/NoteFormatting.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Provenance.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// A note's identity: any text; a new one is a fresh upper-case UUID.
struct NoteID {
    std::string rawValue;

    NoteID() : rawValue(freshIdentifier()) {}
    explicit NoteID(std::string raw) : rawValue(std::move(raw)) {}

    friend bool operator==(const NoteID&, const NoteID&) = default;
    friend auto operator<=>(const NoteID&, const NoteID&) = default;
};

// A free-form note: a plain body (lines split at line feeds) with light
// formatting beside it, filed under an office.
struct Note {
    NoteID id;
    std::string title;
    std::string body;
    std::optional<NoteFormatting> formatting;
    Office office;
    std::optional<MeetingLink> meeting;
    Sensitivity sensitivity = Sensitivity::general;
    Instant createdAt;
    Instant updatedAt;
    std::optional<MemoryRecordID> promotedTo;
    std::optional<Instant> archivedAt;
    Provenance provenance;

    // What decoding starts from; it derives and clamps nothing.
    Note() = default;
    // An empty title becomes the body's derived title (60 characters); the
    // formatting is clamped to the body.
    Note(NoteID id, std::string title, std::string body, std::optional<NoteFormatting> formatting, Office office,
         std::optional<MeetingLink> meeting, Sensitivity sensitivity, Instant createdAt, Instant updatedAt,
         std::optional<MemoryRecordID> promotedTo, std::optional<Instant> archivedAt, Provenance provenance);

    static constexpr std::int64_t titleLimit = 60;
    // The first line with text, spaces and tabs trimmed; cut back to its last
    // space and given "…" when longer than `limit` characters; "Untitled
    // note" when the body has no text.
    static std::string derivedTitle(std::string_view body, std::int64_t limit);

    // Replaces body and formatting, clamping the formatting to the new body.
    void setRichText(std::string body, std::optional<NoteFormatting> formatting);

    // Case- and diacritic-blind search of title, then body, for the trimmed
    // query as one string; an empty query matches every note.
    bool matches(std::string_view query) const;

    bool isEmpty() const;
    bool isPromoted() const { return promotedTo.has_value(); }
    bool isArchived() const { return archivedAt.has_value(); }
    // How the journal names the note.
    std::string journalDescription() const;

    friend bool operator==(const Note&, const Note&) = default;
};

template <>
struct Codec<NoteID> {
    static Json encode(const NoteID& value);
    static NoteID decode(const Decoder& decoder);
};

template <>
struct Codec<Note> {
    static Json encode(const Note& value);
    static Note decode(const Decoder& decoder);
};

}  // namespace orvel

template <>
struct std::hash<orvel::NoteID> {
    std::size_t operator()(const orvel::NoteID& id) const noexcept { return std::hash<std::string>{}(id.rawValue); }
};
