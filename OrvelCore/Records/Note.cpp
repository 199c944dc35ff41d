#include "OrvelCore/Records/Note.h"

#include <algorithm>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

Note::Note(NoteID id, std::string title, std::string body, std::optional<NoteFormatting> formatting, Office office,
           std::optional<MeetingLink> meeting, Sensitivity sensitivity, Instant createdAt, Instant updatedAt,
           std::optional<MemoryRecordID> promotedTo, std::optional<Instant> archivedAt, Provenance provenance)
    : id(std::move(id)),
      title(std::move(title)),
      body(std::move(body)),
      office(std::move(office)),
      meeting(std::move(meeting)),
      sensitivity(sensitivity),
      createdAt(createdAt),
      updatedAt(updatedAt),
      promotedTo(std::move(promotedTo)),
      archivedAt(archivedAt),
      provenance(std::move(provenance)) {
    if (this->title.empty()) this->title = derivedTitle(this->body, titleLimit);
    if (formatting) this->formatting = formatting->clamped(this->body);
}

namespace {

// The title of one line with text, spaces and tabs trimmed: cut back to its
// last space within `n` characters and given "…" when longer.
std::string titleOf(std::string_view candidate, std::size_t n) {
    const auto characters = text::graphemes(candidate);
    if (characters.size() > n) {
        std::size_t cut = n;
        for (std::size_t i = n; i > 0; --i) {
            if (characters[i - 1] == " ") {
                cut = i - 1;
                break;
            }
        }
        std::string title;
        for (std::size_t i = 0; i < cut; ++i) title += characters[i];
        return title + "\u2026";
    }
    if (candidate.empty()) return "Untitled note";
    return std::string(candidate);
}

// Every line of the body split into characters: what a body that is not
// well-formed UTF-8 still goes through, so its title is what it always was.
std::string titleReadingWholeBody(std::string_view body, std::size_t n) {
    std::string candidate;
    std::string line;
    auto consider = [&] {
        if (candidate.empty()) candidate = text::trimmedSpacesAndTabs(line);
        line.clear();
    };
    for (const auto& ch : text::graphemes(body)) {
        if (ch == "\n")
            consider();
        else
            line += ch;
    }
    consider();
    return titleOf(candidate, n);
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of the scalar at `at` (at least one), and whether it is a tab or
// a space separator, the two the title's trimming drops.
std::size_t scalarLength(std::string_view s, std::size_t at) {
    std::size_t k = at + 1;
    while (k < s.size() && isContinuation(s[k])) ++k;
    return k - at;
}
bool isSpaceOrTab(std::string_view scalar) {
    if (scalar.size() == 1) return scalar[0] == ' ' || scalar[0] == '\t';
    if (static_cast<unsigned char>(scalar[0]) < 0xC0) return false;
    return text::trimmedSpacesAndTabs(scalar).empty();
}

// A line feed that is a character of its own (not the end of a CR LF).
bool isLineBreak(std::string_view s, std::size_t at) { return s[at] == '\n' && (at == 0 || s[at - 1] != '\r'); }

}  // namespace

std::string Note::derivedTitle(std::string_view body, std::int64_t limit) {
    const auto n = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    // Lines split at line feeds only: a carriage return and line feed form
    // one character, which is not a break here. Only the blank lines before
    // the first line with text, and that line's first characters, are read:
    // an autosave of a long note derives its title on the screen thread.
    std::size_t at = 0;
    for (;;) {
        // Spaces and tabs at the line's start; a line of nothing else is blank.
        while (at < body.size() && !isLineBreak(body, at)) {
            const auto length = scalarLength(body, at);
            if (!isSpaceOrTab(body.substr(at, length))) break;
            at += length;
        }
        if (at == body.size()) return "Untitled note";
        if (!isLineBreak(body, at)) break;
        ++at;
    }

    // The line's first characters, in a stretch of bytes grown until it holds
    // the whole line or more than `n` characters known for certain (a
    // character's end is certain once the next one has begun).
    const auto rest = body.substr(at);
    for (std::size_t window = 64 * (std::min<std::size_t>(n, 1 << 20) + 2);; window *= 2) {
        auto end = std::min(window, rest.size());
        while (end < rest.size() && isContinuation(rest[end])) ++end;
        bool wholeLine = end == rest.size();
        for (std::size_t k = 0; k < end; ++k) {
            if (isLineBreak(rest, k)) {
                end = k;
                wholeLine = true;
                break;
            }
        }
        const auto stretch = rest.substr(0, end);
        if (!text::isValidUtf8(stretch)) return titleReadingWholeBody(body, n);
        if (wholeLine) {
            // Trailing spaces and tabs go; what is left is the candidate.
            auto e = stretch.size();
            while (e > 0) {
                auto b = e - 1;
                while (b > 0 && isContinuation(stretch[b])) --b;
                if (!isSpaceOrTab(stretch.substr(b, e - b))) break;
                e = b;
            }
            return titleOf(stretch.substr(0, e), n);
        }
        const auto starts = text::graphemeStarts(stretch);
        if (starts.size() < n + 3) continue;  // fewer than n + 1 certain characters
        // The line runs on past the characters read: it is longer than `n`
        // unless nothing but spaces and tabs follows its first `n`.
        std::size_t k = starts[n];
        while (k < rest.size() && !isLineBreak(rest, k)) {
            const auto length = scalarLength(rest, k);
            const auto scalar = rest.substr(k, length);
            if (!text::isValidUtf8(scalar)) return titleReadingWholeBody(body, n);
            if (!isSpaceOrTab(scalar)) return titleOf(stretch.substr(0, starts[n + 1]), n);
            k += length;
        }
        auto e = static_cast<std::size_t>(starts[n]);
        while (e > 0) {
            auto b = e - 1;
            while (b > 0 && isContinuation(stretch[b])) --b;
            if (!isSpaceOrTab(stretch.substr(b, e - b))) break;
            e = b;
        }
        return titleOf(stretch.substr(0, e), n);
    }
}

void Note::setRichText(std::string newBody, std::optional<NoteFormatting> newFormatting) {
    body = std::move(newBody);
    formatting = newFormatting ? newFormatting->clamped(body) : std::nullopt;
}

bool Note::matches(std::string_view query) const {
    const auto q = text::trimmed(query);
    if (q.empty()) return true;
    return text::containsFolded(title, q) || text::containsFolded(body, q);
}

bool Note::isEmpty() const { return text::trimmed(body).empty(); }

std::string Note::journalDescription() const {
    if (meeting) return "your notes from \u201C" + meeting->title + "\u201D";
    return "your note \u201C" + title + "\u201D";
}

Json Codec<NoteID>::encode(const NoteID& value) { return value.rawValue; }

NoteID Codec<NoteID>::decode(const Decoder& decoder) { return NoteID(decoder.string()); }

Json Codec<Note>::encode(const Note& v) {
    Json j = Json::object();
    j["id"] = orvel::encode(v.id);
    j["title"] = v.title;
    j["body"] = v.body;
    putOptional(j, "formatting", v.formatting);
    j["office"] = orvel::encode(v.office);
    putOptional(j, "meeting", v.meeting);
    j["sensitivity"] = orvel::encode(v.sensitivity);
    j["createdAt"] = orvel::encode(v.createdAt);
    j["updatedAt"] = orvel::encode(v.updatedAt);
    putOptional(j, "promotedTo", v.promotedTo);
    putOptional(j, "archivedAt", v.archivedAt);
    j["provenance"] = orvel::encode(v.provenance);
    return j;
}

Note Codec<Note>::decode(const Decoder& d) {
    Note note;
    note.id = d.required<NoteID>("id");
    note.title = d.required<std::string>("title");
    note.body = d.required<std::string>("body");
    note.formatting = d.optional<NoteFormatting>("formatting");
    note.office = d.required<Office>("office");
    note.meeting = d.optional<MeetingLink>("meeting");
    note.sensitivity = d.required<Sensitivity>("sensitivity");
    note.createdAt = d.required<Instant>("createdAt");
    note.updatedAt = d.required<Instant>("updatedAt");
    note.promotedTo = d.optional<MemoryRecordID>("promotedTo");
    note.archivedAt = d.optional<Instant>("archivedAt");
    note.provenance = d.required<Provenance>("provenance");
    return note;
}

}  // namespace orvel
