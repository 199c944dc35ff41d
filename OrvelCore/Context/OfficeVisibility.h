#pragma once

#include "OrvelCore/Vocabulary/Office.h"

namespace orvel {

// Which offices' material a request may be shown.
struct OfficeVisibility {
    OfficeVisibility() = delete;

    // The same office sees its own items; shared executive records are
    // visible to every request; the chief of staff sees every office.
    static bool requestIn(const Office& requestOffice, const Office& itemOffice);
};

}  // namespace orvel
