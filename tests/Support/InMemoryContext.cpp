/*
 * Keeps bundles in a vector ordered by latest save and sorts a copy for each recent listing.
 */
#include "Support/InMemoryContext.h"

#include <algorithm>

#include "OrvelCore/Support/Errors.h"

namespace orvel::testing {

void InMemoryContext::save(const AssembledContext& context) {
    // Counted before the refusal check, so refused saves count too.
    ++saveCalls_;
    if (failSaves_) throw OrvelError("The context store refused the bundle.");
    std::lock_guard lock(mutex_);
    // Saving a known id again moves it to the end, making it the later saved in a tie.
    std::erase_if(contexts_, [&](const AssembledContext& c) { return c.id == context.id; });
    contexts_.push_back(context);
}

std::optional<AssembledContext> InMemoryContext::context(const ContextBundleID& id) {
    std::lock_guard lock(mutex_);
    for (const auto& c : contexts_)
        if (c.id == id) return c;
    return std::nullopt;
}

std::vector<AssembledContext> InMemoryContext::recentContexts(std::int64_t limit) {
    std::lock_guard lock(mutex_);
    std::vector<AssembledContext> out(contexts_.rbegin(), contexts_.rend());
    // The copy starts in reverse save order, and the stable sort keeps that order for equal times.
    std::stable_sort(out.begin(), out.end(),
                     [](const AssembledContext& a, const AssembledContext& b) { return a.assembledAt > b.assembledAt; });
    // Negative limits become 0 before the unsigned cast; -3 would otherwise turn into a huge size.
    out.resize(std::min<std::size_t>(out.size(), static_cast<std::size_t>(std::max<std::int64_t>(limit, 0))));
    return out;
}

}  // namespace orvel::testing
