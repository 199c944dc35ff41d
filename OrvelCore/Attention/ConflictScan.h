#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Attention/Conflict.h"
#include "OrvelCore/Vocabulary/SourceHealth.h"

namespace orvel {

// Whether the checks that need stated weights could run.
class Weighing {
public:
    enum class Case { nothingStated, stated };

    // No company has a stated weight; `companies` is how many there are.
    static Weighing nothingStated(int companies) { return Weighing(Case::nothingStated, 0, companies); }
    // `weighed` of the `companies` companies have a stated weight.
    static Weighing stated(int weighed, int companies) { return Weighing(Case::stated, weighed, companies); }

    Case kind() const { return kind_; }
    int weighed() const { return weighed_; }
    int companies() const { return companies_; }
    bool ranEveryCheck() const { return kind_ == Case::stated; }

    friend bool operator==(const Weighing&, const Weighing&) = default;

private:
    Weighing(Case kind, int weighed, int companies) : kind_(kind), weighed_(weighed), companies_(companies) {}
    Case kind_;
    int weighed_;
    int companies_;
};

// What one scan found, what it compared, and what it could not check.
struct ConflictScan {
    std::vector<Conflict> conflicts{};  // at most ConflictDetector::maximum, in result order
    Weighing weighing = Weighing::nothingStated(0);
    int commitmentsChecked = 0;  // timed calendar events compared
    int deadlinesChecked = 0;    // open, dated tasks inside the horizon
    std::vector<SourceHealth> health{};
    int horizonDays = 0;

    bool isEmpty() const { return conflicts.empty(); }
    // "2 conflicts in the next 7 days, ..." or "Nothing collides in ...".
    std::string sentence() const;
    // What the scan could not check, when it could not run every check.
    std::optional<std::string> silence() const;

    friend bool operator==(const ConflictScan&, const ConflictScan&) = default;
};

}  // namespace orvel
