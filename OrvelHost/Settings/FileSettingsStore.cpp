/*
 * Answers reads from a parsed copy of the settings file held in memory, while changes go back to
 * the file itself. A getter looks its key up in `values_` under `reading_`; a setter takes
 * `changing_` and hands `change` a small function that edits a Json object. `change` tries the
 * edit on a fresh reading, then takes the lock file, reads again, edits, saves, and only after
 * that swaps the result in for readers. `unreadable_` carries the verdict of the latest reading
 * from `stored` to `save`, which moves such a file aside before writing.
 */
#include "OrvelHost/Settings/FileSettingsStore.h"

#include <array>
#include <cmath>

#include "OrvelCore/Support/Json.h"
#include "OrvelHost/Support/FileLock.h"
#include "OrvelHost/Support/Files.h"

namespace orvel {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Turns three bytes into four characters of six bits each: "Man" is 0x4D616E, which splits into
// 19, 22, 5 and 46, giving "TWFu". A last group of one or two bytes is filled up with '=', and
// empty input gives empty text.
std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as `i + 2 < size` because the size is unsigned: `size - 2` would wrap around for
    // inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    // One byte is left: 'M' (77) gives 19 and 16, so "TQ==".
    if (i + 1 == bytes.size()) {
        const auto n = static_cast<unsigned char>(bytes[i]) << 16;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

// Strict inverse of base64Encode: a length that is not a multiple of four, a character outside the
// alphabet (line breaks included) or a misplaced '=' gives nullopt. Empty text decodes to empty
// bytes, which is not a failure.
std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::array<int, 256> table{};
    table.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = text[i + static_cast<std::size_t>(j)];
            // '=' counts as padding only in the last two places of the last group; anywhere else
            // it falls through to the table, where it is -1 and is refused.
            if (c == '=' && i + 4 == text.size() && j >= 2) {
                v[j] = 0;
                ++padding;
                continue;
            }
            // Once padding has begun nothing else may follow, so "TQ=x" is refused.
            if (padding > 0) return std::nullopt;
            v[j] = table[static_cast<unsigned char>(c)];
            if (v[j] < 0) return std::nullopt;
        }
        const auto n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>((n >> 16) & 0xFF);
        // Each '=' stands for one byte fewer: "TQ==" has two, so only the top byte, 77, is kept.
        if (padding < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (padding < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

std::optional<std::filesystem::path> absoluteVariable(const FileSettingsStore::Environment& environment,
                                                      std::string_view name) {
    auto value = environment(name);
    if (!value || value->empty()) return std::nullopt;
    std::filesystem::path path(*value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// Where a write of `file` lands: the file itself, or the end of its chain of
// symbolic links (relative links read from the link's own folder).
std::filesystem::path writtenFile(const std::filesystem::path& file) {
    auto target = file;
    // The hop limit ends a loop of links. A chain of 39 links still resolves; one of 40 throws.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        // A missing path is not a symbolic link, so a link to a file that does not exist yet
        // yields that file, and the write creates it there.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, error))) return target;
        auto next = std::filesystem::read_symlink(target, error);
        if (error) throw files::FileError(target, error.message());
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    throw files::FileError(file, "Too many levels of symbolic links");
}

// How long a change waits for another store to finish its own.
constexpr std::chrono::seconds lockPatience{5};

}  // namespace

std::optional<std::filesystem::path> FileSettingsStore::standardFile(const Environment& environment) {
    if (auto configHome = absoluteVariable(environment, "XDG_CONFIG_HOME"))
        return *configHome / "orvel" / "settings.json";
    if (auto home = absoluteVariable(environment, "HOME")) return *home / ".config" / "orvel" / "settings.json";
    return std::nullopt;
}

// Starts from an empty object, so reads work whatever the file holds. Text that does not parse, or
// that parses to something other than an object, such as `[1, 2]`, leaves the store empty and sets
// `unreadable_`; a FileError from reading passes to the caller.
FileSettingsStore::FileSettingsStore(std::filesystem::path file, std::shared_ptr<const Clock> clock)
    : file_(std::move(file)), clock_(std::move(clock)), values_(std::make_unique<Json>(Json::object())) {
    auto contents = files::readFile(file_);
    if (!contents) return;
    try {
        auto parsed = parseJson(*contents);
        if (parsed.is_object()) {
            *values_ = std::move(parsed);
            return;
        }
    } catch (const DecodeError&) {
    }
    unreadable_ = true;
}

FileSettingsStore::~FileSettingsStore() = default;

// A value of another type reads as absent rather than being converted; the other typed getters
// follow the same rule.
std::optional<std::string> FileSettingsStore::string(std::string_view key) const {
    std::lock_guard lock(reading_);
    auto it = values_->find(key);
    if (it == values_->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<bool> FileSettingsStore::boolean(std::string_view key) const {
    std::lock_guard lock(reading_);
    auto it = values_->find(key);
    if (it == values_->end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

std::optional<std::int64_t> FileSettingsStore::integer(std::string_view key) const {
    std::lock_guard lock(reading_);
    auto it = values_->find(key);
    if (it == values_->end()) return std::nullopt;
    if (it->is_number_integer()) {
        // Guards the conversion below from overflowing: 9223372036854775807 is returned,
        // 9223372036854775808 gives nullopt. A value stored as 3.0 is not an integer here and
        // gives nullopt too.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return it->get<std::int64_t>();
    }
    return std::nullopt;
}

std::optional<double> FileSettingsStore::number(std::string_view key) const {
    std::lock_guard lock(reading_);
    auto it = values_->find(key);
    // Accepts integers as well, so a 3 stored by setInteger reads as 3.0.
    if (it == values_->end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

std::optional<std::string> FileSettingsStore::data(std::string_view key) const {
    std::lock_guard lock(reading_);
    auto it = values_->find(key);
    // Only an object with "data" as its sole member counts as bytes; text that is not valid base64
    // also ends as nullopt.
    if (it == values_->end() || !it->is_object() || it->size() != 1) return std::nullopt;
    auto data = it->find("data");
    if (data == it->end() || !data->is_string()) return std::nullopt;
    return base64Decode(data->get<std::string>());
}

bool FileSettingsStore::contains(std::string_view key) const {
    std::lock_guard lock(reading_);
    // Looks at the key alone, so this can be true while a typed getter returns nullopt for the
    // same key.
    return values_->contains(key);
}

void FileSettingsStore::setString(std::string_view key, const std::string& value) { put(key, Json(value)); }

void FileSettingsStore::setBoolean(std::string_view key, bool value) { put(key, Json(value)); }

void FileSettingsStore::setInteger(std::string_view key, std::int64_t value) { put(key, Json(value)); }

void FileSettingsStore::setNumber(std::string_view key, double value) { put(key, Codec<double>::encode(value)); }

void FileSettingsStore::setData(std::string_view key, const std::string& bytes) {
    put(key, Json{{"data", base64Encode(bytes)}});
}

void FileSettingsStore::put(std::string_view key, Json value) {
    std::lock_guard lock(changing_);
    change([&](Json& values) {
        // Copied, not moved: `change` may run this twice, on its probe and again under the file
        // lock, and the second run needs the value intact.
        values[std::string(key)] = value;
        return true;
    });
}

void FileSettingsStore::setDataEntries(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::lock_guard lock(changing_);
    change([&](Json& values) {
        // When a key occurs twice in the list, the later entry wins.
        for (const auto& [key, bytes] : entries) values[key] = Json{{"data", base64Encode(bytes)}};
        return true;
    });
}

void FileSettingsStore::remove(std::string_view key) {
    std::lock_guard lock(changing_);
    // Reports false for an absent key, which lets `change` return without writing.
    change([&](Json& values) { return values.erase(std::string(key)) > 0; });
}

// Also sets `unreadable_` to match what it finds, so each call replaces the verdict of the one
// before. A read failure throws and so ends the change before anything is written.
Json FileSettingsStore::stored() {
    const auto contents = files::readFile(file_);
    if (!contents) {
        // Gone since it was read, or never there: nothing of another's to keep.
        unreadable_ = false;
        return Json::object();
    }
    try {
        auto parsed = parseJson(*contents);
        if (parsed.is_object()) {
            unreadable_ = false;
            return parsed;
        }
    } catch (const DecodeError&) {
    }
    // Not settings: moved aside by the change, which starts from what this
    // store holds.
    unreadable_ = true;
    return *values_;
}

// `apply` must give the same result when run again on another object, since it can run once on the
// probe and once on the locked reading. If any step up to the save throws, `take` is not reached
// and readers keep the values they had.
void FileSettingsStore::change(const std::function<bool(Json&)>& apply) {
    // A change that changes nothing in the file as it is writes nothing,
    // and needs no lock: removing an absent key works in a read-only folder.
    Json now = stored();
    // An unreadable file skips the probe, as `now` is then this store's own values and not what
    // the file says.
    if (!unreadable_) {
        Json probe = now;
        if (!apply(probe)) {
            // Even a change with nothing to do brings readers up to date with what other stores
            // have written.
            take(std::move(now));
            return;
        }
    }
    // Comes before the lock, because the lock file is created in this same folder.
    files::createPrivateDirectory(file_.parent_path());
    // `held` lives until the function returns, so the second reading, the save and the swap all
    // happen under the file lock.
    auto held = files::FileLock::acquire(file_.string() + ".lock", lockPatience);
    if (!held) throw files::FileError(file_, "Another Orvel kept the settings busy; try again in a moment");
    // Read again under the lock: another store may have written meanwhile.
    Json next = stored();
    // Can be false even after a probe that was true: another store may have removed the same key
    // in between.
    if (!apply(next)) {
        take(std::move(next));
        return;
    }
    save(next);
    take(std::move(next));
}

void FileSettingsStore::take(Json values) {
    // The old values are freed outside the readers' lock.
    std::lock_guard lock(reading_);
    values_->swap(values);
}

void FileSettingsStore::save(const Json& values) {
    // Resolved once, so that moving aside, clearing copies and writing all act on the same path.
    // Renaming onto `file_` itself would replace a symbolic link instead of the file it points to.
    const auto target = writtenFile(file_);
    if (unreadable_) {
        files::moveAside(target, target.parent_path(), "settings.unreadable", ".json", clock_->now());
        unreadable_ = false;
    }
    // Under the lock no other write of it is under way: any copy beside it
    // is a stopped writer's.
    files::removeLeftoverCopies(target);
    // Indented so that the owner can read it; bytes that are not UTF-8 in a
    // text are replaced, as everywhere JSON is written.
    files::writeFileAtomically(target, values.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

}  // namespace orvel
