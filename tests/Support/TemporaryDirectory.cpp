/*
 * Creates a uniquely named directory on construction and deletes its whole tree on destruction.
 */
#include "TemporaryDirectory.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvel::testing {

TemporaryDirectory::TemporaryDirectory() {
    auto pattern = (std::filesystem::temp_directory_path() / "orvel-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("Could not make a temporary directory.");
    path_ = name.data();
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // A test may have removed the owner's rights; without them remove_all could not empty the
    // directory.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace orvel::testing
