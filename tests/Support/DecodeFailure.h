#pragma once

#include <gtest/gtest.h>

#include "OrvelCore/Support/Errors.h"

namespace orvel::testing {

// The decode error `fn` throws; a test failure when it throws none.
DecodeError decodeFailure(auto&& fn) {
    try {
        fn();
    } catch (const DecodeError& e) {
        return e;
    }
    ADD_FAILURE() << "expected a decode error";
    return DecodeError(DecodeErrorKind::dataCorrupted, {}, "");
}

}  // namespace orvel::testing
