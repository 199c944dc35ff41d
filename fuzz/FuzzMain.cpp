/*
 * Keeps a map of target names to functions, filled by FuzzTarget constructors, from which
 * LLVMFuzzerInitialize sets the one that each later input is passed to.
 */
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "FuzzTarget.h"

namespace orvel::fuzzing {

namespace {

// Built on first use, because targets in other files register during static initialization, whose
// order across files is not fixed.
std::map<std::string, FuzzFunction, std::less<>>& registry() {
    static std::map<std::string, FuzzFunction, std::less<>> targets;
    return targets;
}

FuzzFunction chosen = nullptr;

}  // namespace

FuzzTarget::FuzzTarget(std::string_view name, FuzzFunction function) { registry().emplace(name, function); }

}  // namespace orvel::fuzzing

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    using namespace orvel::fuzzing;
    std::string_view self = *argc > 0 ? (*argv)[0] : "";
    // "build/fuzz/fuzz/CompanyFuzzer" becomes "CompanyFuzzer"; a name without a slash stays whole.
    if (auto slash = self.rfind('/'); slash != std::string_view::npos) self.remove_prefix(slash + 1);
    if (auto it = registry().find(self); it != registry().end()) {
        chosen = it->second;
        return 0;
    }
    std::fprintf(stderr, "Start this program under the name of a fuzz target:\n");
    for (const auto& [name, function] : registry()) std::fprintf(stderr, "  %s\n", name.c_str());
    std::exit(2);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvel::fuzzing::chosen(data, size);
    return 0;
}
