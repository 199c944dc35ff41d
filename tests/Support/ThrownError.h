#pragma once

#include <gtest/gtest.h>

#include <optional>

namespace orvel::testing {

// The error of type E that `fn` throws; a test failure and nothing when it
// throws none. Other errors pass through.
template <class E>
std::optional<E> thrownError(auto&& fn) {
    try {
        fn();
    } catch (const E& e) {
        return e;
    }
    ADD_FAILURE() << "expected an error to be thrown";
    return std::nullopt;
}

}  // namespace orvel::testing
