/*
 * Holds the constitution Orvel ships with, tells whether the owner has added anything personal to
 * one, and converts its parts to and from JSON. The shipped text is built once, on first use, and
 * then shared read-only. Each part has its own codec, and the codec of the whole constitution
 * calls on those, so a change to one part stays within its own pair of functions. Encoder and
 * decoder of a part must use the same keys.
 */
#include "OrvelCore/Authority/Constitution.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Vocabulary/VaultManifest.h"

namespace orvel {

// The switch has no default, so a compiler can warn when a new state is added without a label.
std::string displayName(RatificationState state) {
    switch (state) {
        case RatificationState::ratified: return "Ratified";
        case RatificationState::draft: return "DRAFT";
    }
    // Reached only by a value that is none of the enumerators, such as one made by a cast; it
    // gives an empty label.
    return {};
}

namespace {

// Fills in only the laws, behaviours and source version. The prime directive, pillars, universal
// order and virtues keep their empty defaults, which is why isPersonalised() is false for the
// result.
Constitution makeShipped() {
    Constitution c;
    // Rank comes from the number in each law, not from its place in the list, so a law that is
    // moved must keep its number and a new one needs its own. The state stays draft until the
    // wording is ratified, and the note says so to the reader.
    c.laws = LawSet{
        .laws =
            {
                Law{1, "Protect people from harm and avoid actions that knowingly create unacceptable harm."},
                Law{2,
                    "Serve the user's lawful, ethical intent and stated purpose, except where doing so conflicts with "
                    "the first law."},
                Law{3,
                    "Protect Orvel's continuity, security, memory, and ability to serve, except where doing so "
                    "conflicts with the first two laws."},
            },
        .state = RatificationState::draft,
        .note = "Wording is provisional. The laws are adapted from the Three Laws of Robotics and carried forward "
                "from the \"Orvel Founding Constitution\", which records final wording as an open founding-design "
                "task. Orvel enforces the hierarchy \u2014 lower-numbered laws override higher-numbered ones \u2014 "
                "but the text is not yet ratified.",
    };
    // Each pair is a name and its detail. The name identifies the behaviour, so two entries must
    // not share one.
    c.behaviors = {
        {"Seek before guessing",
         "When Orvel does not know, it goes and finds out, then returns what is known, what is unknown, and its best "
         "reasoned recommendation."},
        {"Challenge drift",
         "Identify stalled projects, weak assumptions, distracting tinkering, and unresolved decisions. Never blindly "
         "agree."},
        {"Protect attention",
         "Optimize for clarity, alignment, and judgment \u2014 not raw notification volume."},
        {"Explain recommendations",
         "Important rankings, interruptions, and recommendations carry a concise \"why am I seeing this?\" "
         "rationale."},
        {"Preserve human judgment",
         "Orvel may recommend, prepare, and automate inside delegated limits, but consequential decisions require "
         "explicit authority."},
        {"Secure by design",
         "Sensitive data is minimized, protected, logged, and kept local when practical. External models receive "
         "only the context necessary for their task."},
    };
    // Taken from briefVersion rather than written out, so the shipped constitution follows it.
    c.sourceVersion = std::string(briefVersion);
    return c;
}

}  // namespace

// The reference stays valid for the rest of the program. A caller who wants to edit the text must
// copy it first.
const Constitution& Constitution::asShipped() {
    static const Constitution shipped = makeShipped();
    return shipped;
}

// Texts are tested for content, lists only for entries. A directive of blank texts with four empty
// lists gives false, but adding one pillar with an empty name and meaning gives true.
bool Constitution::isPersonalised() const {
    return !text::isBlank(primeDirective.statement) || !text::isBlank(primeDirective.operatingPurpose) ||
           !pillars.empty() || !universalOrder.empty() || !virtues.empty();
}

Json Codec<PrimeDirective>::encode(const PrimeDirective& value) {
    return Json{{"statement", value.statement}, {"operatingPurpose", value.operatingPurpose}};
}
// The values are matched to the members by position. Both are strings, so swapping the two members
// in the struct would still compile and would silently exchange the texts.
PrimeDirective Codec<PrimeDirective>::decode(const Decoder& d) {
    d.expectObject();
    return {d.required<std::string>("statement"), d.required<std::string>("operatingPurpose")};
}

Json Codec<Pillar>::encode(const Pillar& value) { return Json{{"name", value.name}, {"meaning", value.meaning}}; }
// Name first, then meaning, as the struct declares them; here too a swap would compile unnoticed.
Pillar Codec<Pillar>::decode(const Decoder& d) {
    d.expectObject();
    return {d.required<std::string>("name"), d.required<std::string>("meaning")};
}

Json Codec<Law>::encode(const Law& value) { return Json{{"order", value.order}, {"statement", value.statement}}; }
Law Codec<Law>::decode(const Decoder& d) {
    d.expectObject();
    return {d.required<std::int64_t>("order"), d.required<std::string>("statement")};
}

Json Codec<LawSet>::encode(const LawSet& value) {
    return Json{{"laws", orvel::encode(value.laws)}, {"state", orvel::encode(value.state)}, {"note", value.note}};
}
// Laws, state and note are filled by position, in the order of the struct. Each law is read by its
// own codec, and the list keeps the order it has in the JSON.
LawSet Codec<LawSet>::decode(const Decoder& d) {
    d.expectObject();
    return {d.required<std::vector<Law>>("laws"), d.required<RatificationState>("state"),
            d.required<std::string>("note")};
}

Json Codec<OrderClause>::encode(const OrderClause& value) {
    return Json{{"order", value.order}, {"title", value.title}, {"detail", value.detail}};
}
// Title and detail are both strings, so their order here must follow the struct.
OrderClause Codec<OrderClause>::decode(const Decoder& d) {
    d.expectObject();
    return {d.required<std::int64_t>("order"), d.required<std::string>("title"), d.required<std::string>("detail")};
}

// A virtue is written as an object with one key rather than as a bare string, and its decoder
// expects that object.
Json Codec<Virtue>::encode(const Virtue& value) { return Json{{"name", value.name}}; }
Virtue Codec<Virtue>::decode(const Decoder& d) {
    d.expectObject();
    return {d.required<std::string>("name")};
}

Json Codec<ConstitutionalBehavior>::encode(const ConstitutionalBehavior& value) {
    return Json{{"name", value.name}, {"detail", value.detail}};
}
ConstitutionalBehavior Codec<ConstitutionalBehavior>::decode(const Decoder& d) {
    d.expectObject();
    return {d.required<std::string>("name"), d.required<std::string>("detail")};
}

// The nested parts go through their own codecs, while the source version is a plain string and is
// written directly.
Json Codec<Constitution>::encode(const Constitution& value) {
    return Json{{"primeDirective", orvel::encode(value.primeDirective)},
                {"pillars", orvel::encode(value.pillars)},
                {"laws", orvel::encode(value.laws)},
                {"universalOrder", orvel::encode(value.universalOrder)},
                {"virtues", orvel::encode(value.virtues)},
                {"behaviors", orvel::encode(value.behaviors)},
                {"sourceVersion", value.sourceVersion}};
}
// Each part is required, so a constitution with no pillars still needs its empty "pillars" list in
// the JSON. A member added to the struct must be added here and in encode, or it is lost when
// stored and loaded.
Constitution Codec<Constitution>::decode(const Decoder& d) {
    d.expectObject();
    return Constitution{
        .primeDirective = d.required<PrimeDirective>("primeDirective"),
        .pillars = d.required<std::vector<Pillar>>("pillars"),
        .laws = d.required<LawSet>("laws"),
        .universalOrder = d.required<std::vector<OrderClause>>("universalOrder"),
        .virtues = d.required<std::vector<Virtue>>("virtues"),
        .behaviors = d.required<std::vector<ConstitutionalBehavior>>("behaviors"),
        .sourceVersion = d.required<std::string>("sourceVersion"),
    };
}

}  // namespace orvel
