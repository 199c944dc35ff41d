#include "OrvelConnectors/Contacts/VCardFolderStore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string_view>
#include <utility>

#include <sys/stat.h>

#include "OrvelConnectors/Contacts/VCardParser.h"
#include "OrvelConnectors/Support/LocalFiles.h"
#include "OrvelCore/Support/Errors.h"

namespace orvel {

namespace {
const std::vector<std::string> kCardExtensions{".vcf", ".vcard"};

// vCard 4 may write an address as a URI.
std::string withoutMailto(std::string address) {
    constexpr std::string_view scheme = "mailto:";
    if (address.size() >= scheme.size()) {
        bool matches = true;
        for (std::size_t i = 0; i < scheme.size(); ++i)
            matches &= std::tolower(static_cast<unsigned char>(address[i])) == scheme[i];
        if (matches) address.erase(0, scheme.size());
    }
    return address;
}

// "2 damaged lines passed over: line 4 (Ann Doe), line 9 (bo@x.org)."; the
// rest of the file was read.
std::string damageText(const VCardParser::Result& parsed) {
    std::string out = std::to_string(parsed.damagedLines) + " damaged line" + (parsed.damagedLines == 1 ? "" : "s") +
                      " passed over";
    constexpr std::size_t named = 10;
    for (std::size_t i = 0; i < parsed.damage.size() && i < named; ++i) {
        const auto& d = parsed.damage[i];
        out += (i == 0 ? ": line " : ", line ") + std::to_string(d.line);
        if (!d.card.empty()) out += " (" + d.card + ")";
    }
    if (parsed.damage.size() > named) out += ", and more";
    return out + ".";
}
// Feeds `cards` the file a card at a time (up to each END:VCARD line), with
// the number of its first line, so a large export is never held whole. A
// value (its folded lines together) longer than `maximumValue` is left out
// and its lines kept as empty ones, so that line numbers still hold;
// `usefulSkipped` counts those that were not media (PHOTO, LOGO, SOUND, KEY).
void streamCards(std::istream& in, std::size_t maximumValue,
                 const std::function<void(std::string_view, int)>& cards, int& usefulSkipped) {
    std::string chunk, line;
    int lineNumber = 0, firstLine = 1;
    std::size_t valueStart = 0;  // where the value being read starts in the chunk
    bool skipping = false, afterAgent = false;
    int depth = 0;
    auto isMedia = [](std::string_view head) {
        std::string name(head.substr(0, head.find_first_of(";:")));
        if (auto dot = name.rfind('.'); dot != std::string::npos) name.erase(0, dot + 1);
        for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        const bool continues = !line.empty() && (line.front() == ' ' || line.front() == '\t');
        if (continues && skipping) {
            chunk += '\n';
            continue;
        }
        if (!continues) {
            skipping = false;
            valueStart = chunk.size();
        }
        chunk += line;
        chunk += '\n';
        if (chunk.size() - valueStart > maximumValue) {
            if (!isMedia(std::string_view(chunk).substr(valueStart))) ++usefulSkipped;
            const auto lines = std::count(chunk.begin() + static_cast<std::ptrdiff_t>(valueStart), chunk.end(), '\n');
            chunk.resize(valueStart);
            chunk.append(static_cast<std::size_t>(lines), '\n');
            skipping = true;
            continue;
        }
        if (continues) continue;
        std::string bare(line);
        while (!bare.empty() && (bare.back() == '\r' || bare.back() == ' ' || bare.back() == '\t')) bare.pop_back();
        for (auto& c : bare) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // A card ends at its END:VCARD; a card an AGENT holds is inside it.
        if (bare == "BEGIN:VCARD") {
            depth = depth == 0 ? 1 : depth + (afterAgent ? 1 : 0);
        } else if (bare == "END:VCARD" && depth > 0 && --depth == 0) {
            cards(chunk, firstLine);
            chunk.clear();
            valueStart = 0;
            firstLine = lineNumber + 1;
        }
        const auto name = bare.substr(0, bare.find_first_of(";:"));
        afterAgent = name == "AGENT" || name.ends_with(".AGENT");
    }
    if (!chunk.empty()) cards(chunk, firstLine);
}
}  // namespace

VCardFolderStore::VCardFolderStore(Options options)
    : options_(std::move(options)), access_(options_.folders, options_.chooseFolders) {}

ContactStore::Authorization VCardFolderStore::authorization() const {
    return access_.isChosen() ? Authorization::authorized : Authorization::notDetermined;
}

ContactStore::AccessAnswer VCardFolderStore::requestAccess() {
    return access_.requestAs<AccessAnswer>();
}

std::vector<ContactStore::Problem> VCardFolderStore::enumerateContacts(
    const std::function<void(const Contact&)>& each) const {
    std::vector<Problem> problems;
    auto readFile = [&](const std::filesystem::path& file) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        if (!ec && size > options_.maximumFileSize) {
            problems.push_back({file.string(), "It is larger than " +
                                                   std::to_string(options_.maximumFileSize / (1024 * 1024)) + " MB."});
            return;
        }
        std::ifstream in(file, std::ios::binary);
        if (ec || !in) {
            problems.push_back({file.string(), ec ? ec.message() : std::string(std::strerror(errno))});
            return;
        }
        VCardParser::Result parsed;
        int usefulSkipped = 0;
        auto cards = [&](std::string_view text, int firstLine) {
            auto some = VCardParser::parse(text, {"FN", "EMAIL"});
            parsed.damagedLines += some.damagedLines;
            for (auto& d : some.damage) parsed.damage.push_back({d.line + firstLine - 1, std::move(d.card)});
            for (const auto& card : some.cards) {
                Contact contact;
                for (auto& address : card.values("EMAIL")) contact.emailAddresses.push_back(withoutMailto(address));
                each(contact);
                parsed.cards.emplace_back();
            }
        };
        streamCards(in, options_.maximumValueSize, cards, usefulSkipped);
        if (in.bad()) {
            problems.push_back({file.string(), "It could not be read to the end.", !parsed.cards.empty()});
        } else if (parsed.cards.empty() && size > 0) {
            problems.push_back({file.string(), "It holds no vCard."});
        } else if (parsed.damagedLines > 0 || usefulSkipped > 0) {
            std::string reason = parsed.damagedLines > 0 ? damageText(parsed) : std::string();
            if (usefulSkipped > 0)
                reason += (reason.empty() ? "" : " ") + std::to_string(usefulSkipped) + " value" +
                          (usefulSkipped == 1 ? " was" : "s were") + " too large to read and passed over; the cards were kept.";
            problems.push_back({file.string(), std::move(reason), true});
        }
    };
    // Each real folder is listed and each real file read once, however many
    // links lead to it (a link back to a chosen folder would read its cards
    // twice).
    std::set<std::pair<dev_t, ino_t>> seen;
    auto firstVisit = [&](const std::filesystem::path& path) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return true;  // listing or reading it will say what is wrong
        return seen.emplace(info.st_dev, info.st_ino).second;
    };
    auto readListed = [&](const localfiles::Listing& listing) {
        for (const auto& [link, why] : listing.unfollowable)
            problems.push_back({link.string(), "It is a link that cannot be followed: " + why});
        for (const auto& file : listing.files)
            if (firstVisit(file)) readFile(file);
    };
    for (const auto& folder : access_.folders()) {
        if (!firstVisit(folder)) continue;
        auto top = localfiles::list(folder, kCardExtensions);
        if (top.problem) {
            problems.push_back({folder.string(), localfiles::unlistedFolderReason(top.error), false, true});
            continue;
        }
        readListed(top);
        for (const auto& sub : top.folders) {
            if (!firstVisit(sub)) continue;
            auto inner = localfiles::list(sub, kCardExtensions);
            if (inner.problem) problems.push_back({sub.string(), *inner.problem});
            readListed(inner);
        }
    }
    return problems;
}

}  // namespace orvel
