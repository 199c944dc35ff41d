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

std::string Note::derivedTitle(std::string_view body, std::int64_t limit) {
    const auto n = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    // Lines split at line feeds only: a carriage return and line feed form
    // one character, which is not a break here.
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
    return candidate;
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
