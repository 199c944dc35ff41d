/*
 * Builds the table of what the assistant can reach and turns it into prompt text and JSON. orvel()
 * fills a fixed list of entries, taking the connected flag of three of them from the caller's set.
 * unavailable() and instruction() then filter that list by connection and rights without changing
 * it. The codecs carry the flags as they stand, so a decoded statement words its instruction from
 * the stored flags, not from the current connections.
 */
#include "OrvelCore/Vocabulary/CapabilityStatement.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

// False for an entry that can neither be read nor written, which keeps it out of the usable list
// and out of unavailable().
bool hasRight(const CapabilityStatement::Capability& c) { return c.canRead || c.canWrite; }

// The separator goes only between parts, so a single part comes back unchanged and an empty list
// gives an empty string.
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

CapabilityStatement CapabilityStatement::orvel(const std::set<std::string>& connected) {
    // The lookup is case-sensitive: "slack" in the set leaves Slack unconnected, and names that
    // match no entry are ignored.
    auto isConnected = [&](const std::string& name) { return connected.contains(name); };
    // Tasks and memory are marked connected whatever the caller passes, so this statement has
    // usable entries even for an empty set. The order of the rows is also the order of names in
    // the instruction.
    return CapabilityStatement{{
        {"Calendar", true, false, isConnected("Calendar"),
         "Read-only by design. Orvel never creates, moves, or cancels an event."},
        {"Slack", true, false, isConnected("Slack"),
         "Read-only. Orvel never posts, replies, reacts, or marks anything read."},
        {"Email", true, false, isConnected("Email"),
         "Read-only, and only from the senders you named. Orvel never sends, replies, or marks anything read."},
        {"Tasks and projects", true, true, true,
         "Orvel CAN add a task or a reminder. It writes it up and you confirm \u2014 that confirmation is one "
         "click."},
        {"Memory", true, true, true, "Records are never edited, only superseded, and every write is journaled."},
        {"Messages, files, payments", false, false, false, "Not built. Orvel has no way to reach any of these."},
    }};
}

std::vector<CapabilityStatement::Capability> CapabilityStatement::unavailable() const {
    std::vector<Capability> out;
    for (const auto& c : capabilities)
        if (!c.isConnected && hasRight(c)) out.push_back(c);
    return out;
}

// With only "Calendar" connected, the built-in statement gives "CAN: Calendar (read only); Tasks
// and projects (read and write); Memory (read and write)." and adds "slack, email, messages,
// files, payments" after the fixed part of CANNOT.
std::string CapabilityStatement::instruction() const {
    std::vector<std::string> usable;
    std::vector<std::string> blocked;
    const auto locale = text::currentLocale();
    for (const auto& c : capabilities) {
        if (c.isConnected && hasRight(c)) {
            if (c.canRead && c.canWrite)
                usable.push_back(c.name + " (read and write)");
            else if (c.canRead)
                usable.push_back(c.name + " (read only)");
            else
                usable.push_back(c.name);
        }
        // Rights are not tested here, so an entry with none is still listed as blocked, unlike in
        // unavailable(). A connected entry without rights ends up in neither list.
        if (!c.isConnected) blocked.push_back(text::lowercased(c.name, locale));
    }

    std::string out;
    if (usable.empty()) out += "Nothing is connected yet.\n";
    out += "CAN: " + join(usable, "; ") + ".\n";
    out += "CANNOT: change or cancel calendar events; send email; post to Slack";
    if (!blocked.empty()) out += "; " + join(blocked, ", ");
    out += ".\n";
    out += "\"Remind me\", \"add a task\", \"don't let me forget\" all mean a task \u2014 you CAN do those.\n";
    out += "If asked for something in CANNOT: say so in one sentence, then offer a task instead. "
           "Never say \"I don't know\".";
    return out;
}

Json Codec<CapabilityStatement::Capability>::encode(const CapabilityStatement::Capability& c) {
    Json out{{"name", c.name}, {"canRead", c.canRead}, {"canWrite", c.canWrite}, {"isConnected", c.isConnected}};
    putOptional(out, "note", c.note);
    return out;
}

CapabilityStatement::Capability Codec<CapabilityStatement::Capability>::decode(const Decoder& d) {
    // Values are matched to members by position. The three flags share a type, so reordering them
    // in the struct would still compile but swap their meanings.
    return {d.required<std::string>("name"), d.required<bool>("canRead"), d.required<bool>("canWrite"),
            d.required<bool>("isConnected"), d.optional<std::string>("note")};
}

Json Codec<CapabilityStatement>::encode(const CapabilityStatement& statement) {
    return Json{{"capabilities", orvel::encode(statement.capabilities)}};
}

CapabilityStatement Codec<CapabilityStatement>::decode(const Decoder& d) {
    return {d.required<std::vector<CapabilityStatement::Capability>>("capabilities")};
}

}  // namespace orvel
