#pragma once

namespace orvel {

// A subscription to change notices; they stop when it goes.
class ChangeObservation {
public:
    virtual ~ChangeObservation() = default;
};

}  // namespace orvel
