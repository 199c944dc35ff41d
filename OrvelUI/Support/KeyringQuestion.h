#pragma once

#include <functional>
#include <memory>

#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/SecretKey.h"
#include "OrvelCore/Vocabulary/SecretStore.h"
#include "OrvelUI/Support/ReadOrder.h"

namespace orvel {

// Asks the keyring on a worker whether it holds `key`: the keyring can keep
// its answer waiting (the session bus may be starting its service), so a
// screen never asks it on the screen thread. A keyring that cannot tell
// answers no. `answered(stamp, held)` runs on the screen thread; the caller
// checks that it is still alive and lets `order` admit the stamp, so that an
// answer read before a newer one, or before a store or removal of the key
// landed, is dropped.
inline void askKeyringHolds(Executor& executor, std::shared_ptr<SecretStore> secrets, SecretKey key,
                            const ReadOrder& order, std::function<void(ReadOrder::Stamp, bool)> answered) {
    struct Read {
        ReadOrder::Stamp stamp = 0;
        bool held = false;
    };
    auto read = std::make_shared<Read>();
    executor.run(
        [secrets = std::move(secrets), key = std::move(key), read, stamper = order.stamper()] {
            read->stamp = stamper();
            try {
                read->held = secrets && secrets->contains(key);
            } catch (...) {
                read->held = false;
            }
        },
        [read, answered = std::move(answered)] { answered(read->stamp, read->held); });
}

}  // namespace orvel
