/*
 * Reads the command line, opens the Vault and prints its summary or the reason it failed, turning
 * each outcome into an exit status. Separately, it prepares the command a session manager restarts
 * the window with: withoutRestoredSession drops Qt's session pair, restartCommand adds the options
 * that remain to Qt's command, and survivesRestart judges a finished command. The functions share
 * no state and work on the argument lists they are handed.
 */
#include "OrvelHost/Program/OrvelProgram.h"

#include <algorithm>
#include <exception>
#include <ostream>

#include "OrvelCore/Vocabulary/VaultError.h"
#include "OrvelCore/Vocabulary/VaultLocation.h"
#include "OrvelHost/Vault/VaultOpener.h"

namespace orvel {

namespace {

constexpr std::string_view usage =
    "Usage: orvel [--summary] [--vault DIR]\n"
    "Opens Orvel's window on the Vault. With --summary, or without a desktop\n"
    "session, opens the Vault and prints its summary instead.\n"
    "  --vault DIR  use the Vault in DIR instead of the standard location\n"
    "               ($XDG_DATA_HOME/orvel, or ~/.local/share/orvel)\n";

void printFailure(std::ostream& err, const VaultError& error) {
    err << error.summary() << "\n";
    if (auto action = error.recoveryAction()) err << *action << "\n";
}

}  // namespace

int runOrvel(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
             const std::function<std::optional<std::string>(std::string_view)>& environment, const Clock& clock) {
    std::optional<std::filesystem::path> vaultDirectory;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            out << usage;
            return 0;
        }
        // A missing or empty directory falls through to the error below, so a `--vault` at the end
        // gives status 2. When the option is repeated, the last one counts.
        if (argument == "--vault" && i + 1 < arguments.size() && !arguments[i + 1].empty()) {
            vaultDirectory = arguments[++i];
            continue;
        }
        // 8 is the length of `--vault=`; with nothing after it the argument is refused rather than
        // read as an empty path.
        if (argument.starts_with("--vault=") && argument.size() > 8) {
            vaultDirectory = argument.substr(8);
            continue;
        }
        err << (argument.starts_with("--vault") ? "--vault needs a directory.\n" : "Unknown argument: " + argument + "\n")
            << usage;
        return 2;
    }

    std::optional<VaultLocation> location;
    if (vaultDirectory) {
        std::error_code ignored;
        auto absolute = std::filesystem::absolute(*vaultDirectory, ignored);
        // absolute() gives an empty path when it fails, and the directory is then used as typed.
        // lexically_normal works on the text alone, `/a/b/../c` becoming `/a/c`, and does not look
        // at the disk.
        location = VaultLocation(absolute.empty() ? *vaultDirectory : absolute.lexically_normal());
    } else {
        location = VaultLocation::standard(environment);
    }
    // Empty only when the standard lookup found nothing: a directory given with --vault always
    // makes a location.
    if (!location) {
        printFailure(err, VaultError::directoryUnavailable("~/.local/share/orvel",
                                                           "Neither XDG_DATA_HOME nor HOME names an absolute directory"));
        err << "Or give the Vault's directory with --vault DIR.\n";
        return 1;
    }

    try {
        const auto vault = openVault(*location, clock);
        const auto& m = vault.manifest;
        out << m.displayName << "\n"
            << "  Path:            " << vault.location.directory.string() << "\n"
            << "  Identifier:      " << m.vaultID.uuidString() << "\n"
            << "  Format version:  " << m.formatVersion << "\n"
            << "  Brief version:   " << m.briefVersion << "\n"
            << "  Created:         " << m.createdAt.iso8601() << "\n"
            << "  Journal events:  " << vault.store->journalEventCount() << "\n";
        if (vault.quarantinedStore)
            out << "An earlier record store without a manifest was kept in quarantine at "
                << vault.quarantinedStore->string() << ".\n";
        return 0;
    } catch (const VaultError& error) {
        printFailure(err, error);
        return 1;
    } catch (const OrvelError& error) {
        // Wrapped in a VaultError so that it goes out through the same printing as the Vault's own
        // failures.
        printFailure(err, VaultError::storeUnavailable(error.what()));
        return 1;
    } catch (const std::exception& error) {
        err << "Orvel stopped on an unexpected error: " << error.what() << "\n"
            << "Nothing has been deleted. Reopen Orvel; if this happens again, keep the Vault directory as it is "
               "for recovery.\n";
        return 1;
    }
}

std::vector<std::string> withoutRestoredSession(const std::vector<std::string>& arguments) {
    std::vector<std::string> read;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // As QGuiApplication takes it: with its identifier only.
        if ((arguments[i] == "-session" || arguments[i] == "--session") && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        read.push_back(arguments[i]);
    }
    return read;
}

std::vector<std::string> restartCommand(const std::vector<std::string>& qtCommand,
                                        const std::vector<std::string>& arguments,
                                        const std::filesystem::path& vault) {
    const auto given = withoutRestoredSession(arguments);
    std::vector<std::string> options;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const auto& argument = given[i];
        const bool separate = argument == "--vault" && i + 1 < given.size();
        if (separate || argument.starts_with("--vault=")) {
            // Both spellings come out as two arguments: with Qt's `orvel -session 7`, a given
            // `--vault=docs` that opened `/home/docs` ends as `orvel -session 7 --vault
            // /home/docs`. A start without the option gets none added.
            options.insert(options.end(), {"--vault", vault.string()});
            if (separate) ++i;
            continue;
        }
        options.push_back(argument);
    }
    // Compared from the back. The size test has to come first, because std::equal reads as many
    // elements of qtCommand as there are options. With no options the comparison holds and Qt's
    // command is returned.
    if (options.size() <= qtCommand.size() && std::equal(options.rbegin(), options.rend(), qtCommand.rbegin()))
        return qtCommand;
    auto command = qtCommand;
    command.insert(command.end(), options.begin(), options.end());
    return command;
}

bool survivesRestart(const std::vector<std::string>& command) {
    for (const auto& argument : command)
        for (const char c : argument)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace orvel
