/*
 * Checks that withoutSecrets blanks credentials in server text and leaves the words, quotes and
 * line breaks around them as they were.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Net/ServerText.h"

namespace orvel {
namespace {

TEST(ServerText, KeysAndAuthorizationValuesNeverSurvive) {
    struct Case {
        const char* text;
        const char* kept;
    };
    const Case cases[] = {
        {"Authorization: Bearer sk-1234\r\nHost: h", "Authorization: [redacted]\r\nHost: h"},
        {R"({"headers":{"authorization":"Bearer sk-1234","accept":"*/*"}})",
         R"({"headers":{"authorization":"[redacted]","accept":"*/*"}})"},
        {"{'xi-api-key': 'abc', 'x-api-key': 'def'}", "{'xi-api-key': '[redacted]', 'x-api-key': '[redacted]'}"},
        {"token bearer abc.def, next", "token bearer [redacted], next"},
        {"the key sk-1234 is invalid", "the key [redacted] is invalid"},
        {"authorization failed", "authorization failed"},
        {"model not found", "model not found"},
    };
    // The list names sk-1234 but not abc, def or abc.def; those are recognised by the key name or
    // the word "bearer" before them.
    for (const auto& c : cases) EXPECT_EQ(withoutSecrets(c.text, {"sk-1234", ""}), c.kept) << c.text;
}

}  // namespace
}  // namespace orvel
