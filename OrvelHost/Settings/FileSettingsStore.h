#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/SettingsStore.h"

namespace orvel {

// The settings kept in one JSON file, an object from key to value: texts,
// truth values and numbers as themselves, bytes as {"data": base64}. Every
// change rewrites the file atomically (temporary file, flush, rename), so a
// crash leaves the old settings or the new ones. A file that cannot be read
// as settings is never overwritten: the first change moves it aside, beside
// the new one, as "settings.unreadable.<time>.json".
//
// Several stores may share the file (two Orvel processes, the app and its
// widget): a change holds the lock file beside it ("settings.json.lock"),
// reads the file as it is now, applies only its own keys and writes it
// back, so no store undoes another's change; waiting changes take the lock
// in turn. A change also clears the copies a writer stopped midway left
// beside the file. A settings file that is a symbolic link is written where
// the link points, and stays a link.
class FileSettingsStore final : public SettingsStore {
public:
    // Looks up one environment variable; nullopt when unset.
    using Environment = std::function<std::optional<std::string>(std::string_view name)>;

    // "orvel/settings.json" under $XDG_CONFIG_HOME, or under ~/.config when
    // that is unset, empty or not absolute; nullopt when neither gives an
    // absolute directory.
    static std::optional<std::filesystem::path> standardFile(const Environment& environment);

    // Reads the file now (a missing file is empty settings). The directory
    // is made (0700) on the first change. Throws OrvelError when the file
    // exists but cannot be read at all.
    explicit FileSettingsStore(std::filesystem::path file,
                               std::shared_ptr<const Clock> clock = SystemClock::shared());
    ~FileSettingsStore() override;

    const std::filesystem::path& file() const { return file_; }

    std::optional<std::string> string(std::string_view key) const override;
    std::optional<bool> boolean(std::string_view key) const override;
    std::optional<std::int64_t> integer(std::string_view key) const override;
    std::optional<double> number(std::string_view key) const override;
    std::optional<std::string> data(std::string_view key) const override;
    bool contains(std::string_view key) const override;

    void setString(std::string_view key, const std::string& value) override;
    void setBoolean(std::string_view key, bool value) override;
    void setInteger(std::string_view key, std::int64_t value) override;
    void setNumber(std::string_view key, double value) override;
    void setData(std::string_view key, const std::string& bytes) override;
    // One atomic rewrite of the file for all of them.
    void setDataEntries(const std::vector<std::pair<std::string, std::string>>& entries) override;
    void remove(std::string_view key) override;

private:
    void put(std::string_view key, Json value);
    // Applies `apply` (false: it changed nothing) to the settings as stored
    // now and saves them; caller holds `changing_`.
    void change(const std::function<bool(Json&)>& apply);
    Json stored();                  // the file now; caller holds `changing_`
    void save(const Json& values);  // caller holds `changing_` and the file lock
    void take(Json values);         // what reads see from now on

    std::filesystem::path file_;
    std::shared_ptr<const Clock> clock_;
    // Changes go one at a time and may wait for another Orvel's write;
    // reads take only `reading_`, so they see what last landed and never
    // wait behind a change (the screen thread reads settings).
    std::mutex changing_;
    mutable std::mutex reading_;
    std::unique_ptr<Json> values_;  // written under both, read under either
    bool unreadable_ = false;       // the file on disk is not ours to overwrite; under `changing_`
};

}  // namespace orvel
