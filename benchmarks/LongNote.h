#pragma once

// A long note for the notes benchmarks: words drawn with a fixed seed (an
// emoji family among them), a line every 25 words, every fourth line a
// bullet and every ninth numbered, and bold and italic marks.
#include <random>
#include <string>

#include "OrvelCore/Records/NoteFormatting.h"

namespace orvel::bench {

struct LongNote {
    std::string body;
    NoteFormatting formatting;

    LongNote(int wordCount = 20000, std::size_t markCount = 2000) {
        static constexpr const char* words[] = {"the",  "board", "pack",   "quarterly", "review", "send",   "deck",
                                                "café", "plan",  "hiring", "budget",    "call",   "with",   "Ada",
                                                "👩‍👩‍👧", "notes", "agenda", "follow",    "up",     "vendor", "draft"};
        std::mt19937 random(2026);
        std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
        std::int64_t characters = 0, line = 0;
        for (int i = 0; i < wordCount; ++i) {
            const std::string word = words[pick(random)];
            const std::string gap = i == 0 ? "" : (i % 25 == 0 ? "\n" : " ");
            if (gap == "\n") {
                ++line;
                if (line % 4 == 1) formatting.blocks.push_back({line, NoteFormatting::Kind::bullet});
                if (line % 9 == 2) formatting.blocks.push_back({line, NoteFormatting::Kind::numbered});
            }
            body += gap + word;
            characters += static_cast<std::int64_t>(gap.size()) + 1;  // a rough count; clamping fixes the ends
            if (i % 10 == 0 && formatting.marks.size() < markCount)
                formatting.marks.push_back({characters, 3, i % 20 == 0 ? NoteFormatting::Style::bold
                                                                      : NoteFormatting::Style::italic});
        }
        formatting = *formatting.clamped(body);
    }
};

}  // namespace orvel::bench
