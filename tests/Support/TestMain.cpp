// Entry point of every test executable: pins the owner's locale and
// calendar so that texts and day boundaries do not follow the machine.
#include <gtest/gtest.h>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Text.h"

int main(int argc, char** argv) {
    orvel::text::setCurrentLocale("en_US");
    orvel::Calendar::setCurrent(orvel::Calendar("UTC", "en_US"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
