// The `orvel` program: opens the Vault and prints its summary.
#include <cstdlib>
#include <iostream>

#include "OrvelHost/Program/OrvelProgram.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    auto environment = [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
    try {
        return orvel::runOrvel(arguments, std::cout, std::cerr, environment, *orvel::SystemClock::shared());
    } catch (...) {
        std::cerr << "Orvel stopped on an unexpected error.\n";
        return 1;
    }
}
