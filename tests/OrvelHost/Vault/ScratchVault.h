#pragma once

#include <memory>

#include "OrvelHost/Vault/VaultStore.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {

// An empty record store in a temporary directory, gone with the object.
struct ScratchVault {
    TemporaryDirectory directory;
    std::shared_ptr<VaultStore> store = VaultStore::open(directory / "records.store", SqliteDatabase::Mode::create);
};

// One of the SQLite repositories over a scratch store of its own, so that the
// contract suites can make a fresh, empty store however they ask for one.
template <class Repository>
class Scratch : private ScratchVault, public Repository {
public:
    Scratch() : ScratchVault(), Repository(ScratchVault::store->database()) {}
};

}  // namespace orvel::testing
