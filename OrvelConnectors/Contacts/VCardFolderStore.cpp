#include "OrvelConnectors/Contacts/VCardFolderStore.h"

#include <cctype>
#include <string_view>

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
        auto contents = localfiles::read(file, options_.maximumFileSize);
        if (!contents.bytes) {
            problems.push_back({file.string(), contents.problem});
            return;
        }
        auto parsed = VCardParser::parse(*contents.bytes);
        if (parsed.cards.empty() && !contents.bytes->empty())
            problems.push_back({file.string(), "It holds no vCard."});
        else if (parsed.damagedLines > 0)
            problems.push_back({file.string(), damageText(parsed)});
        for (const auto& card : parsed.cards) {
            Contact contact;
            for (auto& address : card.values("EMAIL")) contact.emailAddresses.push_back(withoutMailto(address));
            each(contact);
        }
    };
    for (const auto& folder : access_.folders()) {
        auto top = localfiles::list(folder, kCardExtensions);
        if (top.problem) throw OrvelError(folder.string() + ": " + *top.problem);
        for (const auto& file : top.files) readFile(file);
        for (const auto& sub : top.folders) {
            auto inner = localfiles::list(sub, kCardExtensions);
            if (inner.problem) problems.push_back({sub.string(), *inner.problem});
            for (const auto& file : inner.files) readFile(file);
        }
    }
    return problems;
}

}  // namespace orvel
