#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "OrvelCore/Records/NameTokenIndex.h"

namespace orvel {
namespace {

using Tokens = std::vector<std::string>;

Tokens randomTokens(std::mt19937& random, std::size_t most) {
    static const Tokens vocabulary{"ana", "lima", "berg", "jo", "dunn", "ray", "mo", "ng",
                                   "li",  "kai",  "ida",  "hal", "sue", "pia", "bo", "cy"};
    Tokens out;
    const auto count = std::uniform_int_distribution<std::size_t>(0, most)(random);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(vocabulary[std::uniform_int_distribution<std::size_t>(0, vocabulary.size() - 1)(random)]);
    return out;  // repeats kept: a name may say a token twice
}

std::vector<std::string> setOf(Tokens t) {
    std::sort(t.begin(), t.end());
    t.erase(std::unique(t.begin(), t.end()), t.end());
    return t;
}

bool includes(const Tokens& big, const Tokens& small) {
    return std::includes(big.begin(), big.end(), small.begin(), small.end());
}

// Both questions against a walk over every name, on names of one to nine
// tokens (the wider ones compared one by one) and questions of up to
// sixteen (the widest answered from each token's list), several names per item.
TEST(NameTokenIndex, AnswersAsAWalkOverEveryName) {
    std::mt19937 random(52);
    NameTokenIndex index;
    std::vector<std::pair<std::size_t, Tokens>> names;
    for (std::size_t i = 0; i < 400; ++i) {
        const std::size_t item = i / 2 + (i % 7 == 0 ? 3 : 0);
        auto tokens = randomTokens(random, i % 10 == 0 ? 9 : 4);
        index.add(item, tokens);
        names.emplace_back(item, setOf(tokens));
    }
    for (int q = 0; q < 600; ++q) {
        const auto query = randomTokens(random, q % 20 == 0 ? 24 : 5);
        const auto wanted = setOf(query);
        for (std::size_t fewest : {1, 2}) {
            std::vector<std::size_t> within, holding;
            for (const auto& [item, name] : names) {
                if (name.empty()) continue;
                if (name.size() >= fewest && includes(wanted, name)) within.push_back(item);
                if (!wanted.empty() && includes(name, wanted)) holding.push_back(item);
            }
            for (auto* list : {&within, &holding}) {
                std::sort(list->begin(), list->end());
                list->erase(std::unique(list->begin(), list->end()), list->end());
            }
            EXPECT_EQ(index.within(query, fewest), within) << q;
            EXPECT_EQ(index.holding(query), holding) << q;
        }
    }
}

}  // namespace
}  // namespace orvel
