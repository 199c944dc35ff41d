#pragma once

// All fuzz targets live in one executable, `orvel_fuzz`, so the build links
// once; each target is a link named after it (build/fuzz/fuzz/<Name>) and the
// name the executable is started under picks the target. A target file
// registers itself with one FuzzTarget object.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvel::fuzzing {

using FuzzFunction = void (*)(const std::uint8_t* data, std::size_t size);

struct FuzzTarget {
    FuzzTarget(std::string_view name, FuzzFunction function);
};

}  // namespace orvel::fuzzing
