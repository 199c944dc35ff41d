#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Support/Clock.h"

namespace orvel {

// The summary form of the `orvel` program (`orvel --summary`, and any start
// without a desktop session): opens the Vault (the standard location, or the
// directory given with --vault) and prints its summary; when the Vault does
// not open, prints the reason and what to do about it and fails.
//
// `arguments` excludes the program name. Gives the exit status: 0 when the
// Vault opened, 1 when it did not (or anything else went wrong, which it
// reports rather than throws), 2 for arguments it does not understand.
int runOrvel(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
             const std::function<std::optional<std::string>(std::string_view)>& environment, const Clock& clock);

// The arguments the program reads: those it was given, less Qt's own for a
// session it restores (`-session ID`, or `--session ID`), which QApplication
// reads and takes out of its arguments itself. The others, in order.
std::vector<std::string> withoutRestoredSession(const std::vector<std::string>& arguments);

// The command a session manager restarts the window with, so that a
// restored session opens the Vault this one did: `qtCommand`, Qt's own (the
// program and `-session` naming the session being saved, which Qt makes
// afresh at every save), followed by the options the program was given
// (`arguments`, its name left out), each argument kept one argument. Qt's
// session among those (this session was itself restored) is left out, Qt
// having named the new one; the Vault is named by `vault`, the absolute
// directory that opened, since the manager starts programs in a directory
// of its own. A command that already ends with those options is given back
// as it is: one save can ask for both the session's data and its state.
std::vector<std::string> restartCommand(const std::vector<std::string>& qtCommand,
                                        const std::vector<std::string>& arguments,
                                        const std::filesystem::path& vault);

// Whether a session manager would get the command whole. Qt's platform
// cuts each argument that holds letters beyond ASCII short on its way to
// the manager (a Vault under "Café" would reach it as a path that is not
// the Vault), so a restored session would open, and make, a Vault that is
// not the owner's; such a command is not offered for a restart at all.
bool survivesRestart(const std::vector<std::string>& command);

}  // namespace orvel
