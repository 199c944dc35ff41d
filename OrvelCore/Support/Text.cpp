#include "OrvelCore/Support/Text.h"

#include "OrvelCore/Support/LargePages.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace orvel::text {

namespace {

std::mutex localeMutex;

// A thread's caches below go with its other thread_locals when it ends, and
// `exit` destroys the calling thread's before it runs the process's exit
// handlers, one of which may still fold or split text (the app's stop,
// when a library ends the process from inside the event loop). Set once
// they are gone; a flag with nothing to destroy stays readable until the
// thread itself is gone, and from then on each call does without a cache.
thread_local bool cachesGone = false;
struct CachesGoneMark {
    ~CachesGoneMark() { cachesGone = true; }
};
// Called wherever a cache is first made, so that the mark is made on the thread too.
void markCaches() {
    thread_local CachesGoneMark mark;
    (void)mark;
}
std::string& localeStorage() {
    static std::string id = [] {
        const char* name = icu::Locale::getDefault().getName();
        return std::string(name && *name ? name : "en_US");
    }();
    return id;
}

icu::UnicodeString u16(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string u8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Hands `each` the character boundaries of `s`, after its start, shifted
// by `offset`, as the text services find them.
template <class Each>
void icuBoundaries(std::string_view s, std::size_t offset, Each&& each) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> once;
    icu::BreakIterator* proto = nullptr;
    if (cachesGone) {
        once.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        proto = once.get();
    } else {
        markCaches();
        thread_local std::unique_ptr<icu::BreakIterator> kept(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        proto = kept.get();
    }
    if (!proto) throw std::runtime_error("The text services could not be started.");
    UText* ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
    proto->setText(ut, status);
    std::size_t last = 0;
    for (int32_t p = proto->next(); p != icu::BreakIterator::DONE; p = proto->next()) {
        last = static_cast<std::size_t>(p);
        each(offset + last);
    }
    // Detach before the UText goes away.
    proto->setText(icu::UnicodeString());
    utext_close(ut);
    if (last != s.size()) each(offset + s.size());
}

bool isAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// A stretch whose scalars all break on both sides by the last rule of
// character boundaries ("Other", and no pictograph that could start an emoji
// sequence) is one character per scalar: no rule joins two such scalars,
// nor one to the ASCII around the stretch. Most accented Latin, Cyrillic,
// Greek and CJK text is like that, and is split here without the text
// services. False, with nothing handed on, for any other stretch.
template <class Each>
bool simpleBoundaries(std::string_view s, std::size_t offset, Each&& each) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const auto n = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0 || u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK) != U_GCB_OTHER ||
            u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC))
            return false;
    }
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        each(offset + static_cast<std::size_t>(i));
    }
    return true;
}

// The end of the stretch of ASCII bytes that starts at `i`, eight at a time
// where it can.
std::size_t asciiRunEnd(std::string_view s, std::size_t i) {
    const auto n = s.size();
    while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ULL) break;
        i += 8;
    }
    while (i < n && isAscii(s[i])) ++i;
    return i;
}

// Walks the character boundaries (byte offsets) of a UTF-8 string.
//
// Between two ASCII characters there is always a boundary, except inside
// CR LF: every rule that joins characters into one needs a character
// outside ASCII on one side, and the rules that look further back (emoji
// sequences, flag pairs) only look back through characters outside ASCII.
// So only the stretches around characters outside ASCII go to the text
// services, each on its own, and most text never does.
//
// `ascii(i, k)` is handed stretches [i, k) of ASCII characters each of
// which is followed by ASCII (or the end), CR LF never split between two
// stretches; `boundary(b)` every other boundary after the start.
template <class Ascii, class Boundary>
void walkBoundaries(std::string_view s, Ascii&& ascii, Boundary&& boundary) {
    const auto n = s.size();
    const auto certainBreakBefore = [&](std::size_t j) {
        return isAscii(s[j - 1]) && isAscii(s[j]) && !(s[j - 1] == '\r' && s[j] == '\n');
    };
    std::size_t i = 0;
    while (i < n) {
        const auto j = asciiRunEnd(s, i);
        // The last ASCII byte before one outside ASCII may join it.
        auto k = j < n ? j - (j > i ? 1 : 0) : j;
        if (k > i && k < n && s[k - 1] == '\r' && s[k] == '\n') ++k;
        if (k > i) {
            ascii(i, k);
            i = k;
            continue;
        }
        std::size_t e = i + 1;
        while (e < n && !certainBreakBefore(e)) ++e;
        if (!simpleBoundaries(s.substr(i, e - i), i, boundary)) icuBoundaries(s.substr(i, e - i), i, boundary);
        i = e;
    }
}

// Character boundaries (byte offsets) of a UTF-8 string, the start included.
template <class Offset>
std::vector<Offset> boundariesAs(std::string_view s, std::size_t room = 0) {
    std::vector<Offset> out{0};
    out.reserve(s.size() + 1 + room);
    memory::preferLargePages(out.data(), out.capacity() * sizeof(Offset));
    if (s.empty()) return out;
    const auto put = [&](std::size_t b) { out.push_back(static_cast<Offset>(b)); };
    walkBoundaries(
        s,
        [&](std::size_t i, std::size_t k) {
            for (auto p = i + 1; p < k; ++p)
                if (!(s[p - 1] == '\r' && s[p] == '\n')) put(p);
            put(k);
        },
        put);
    return out;
}

std::vector<std::size_t> graphemeBoundaries(std::string_view s) { return boundariesAs<std::size_t>(s); }

}  // namespace

std::vector<std::uint32_t> graphemeStarts(std::string_view s) {
    if (s.size() > 0xFFFFFFF0u) throw std::length_error("The text is too long.");
    auto out = boundariesAs<std::uint32_t>(s);
    out.shrink_to_fit();
    return out;
}

std::vector<std::uint32_t> graphemeStarts(std::string_view s, std::size_t room) {
    if (s.size() > 0xFFFFFFF0u) throw std::length_error("The text is too long.");
    auto out = boundariesAs<std::uint32_t>(s, room);
    // Text of many multi-byte characters leaves much of the room made for
    // one character a byte unused: give that back.
    if (out.capacity() - out.size() > room + out.size() / 4) {
        std::vector<std::uint32_t> fitted;
        fitted.reserve(out.size() + room);
        fitted.assign(out.begin(), out.end());
        return fitted;
    }
    return out;
}

namespace {
std::vector<std::uint32_t> boundedStarts(std::string_view s, std::vector<char>* continues,
                                        std::string_view context = {}) {
    std::vector<std::uint32_t> starts;
    if (context.empty()) {
        starts = graphemeStarts(s);
    } else {
        // Split after the context, its first character starting at 0
        // whatever the rules say of where the context ends.
        std::string joined;
        joined.reserve(context.size() + s.size());
        joined.append(context).append(s);
        const auto within = graphemeStarts(joined);
        starts.clear();
        starts.push_back(0);
        for (const auto at : within)
            if (at > context.size()) starts.push_back(static_cast<std::uint32_t>(at - context.size()));
    }
    // Only a character of more bytes than the bound can have more scalars.
    std::size_t longest = 0;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) longest = std::max<std::size_t>(longest, starts[i + 1] - starts[i]);
    if (longest <= longestCharacter) {
        if (continues) continues->assign(starts.size() - 1, 0);
        return starts;
    }
    if (continues) continues->clear();
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    std::vector<std::uint32_t> out;
    out.reserve(starts.size() + s.size() / longestCharacter);
    out.push_back(0);
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        const auto end = static_cast<int32_t>(starts[k + 1]);
        auto i = static_cast<int32_t>(starts[k]);
        if (continues) continues->push_back(0);
        if (static_cast<std::size_t>(end - i) > longestCharacter) {
            for (std::size_t scalars = 0; i < end;) {
                U8_FWD_1(p, i, end);
                if (++scalars == longestCharacter && i < end) {
                    out.push_back(static_cast<std::uint32_t>(i));
                    if (continues) continues->push_back(1);
                    scalars = 0;
                }
            }
        }
        out.push_back(static_cast<std::uint32_t>(end));
    }
    return out;
}
}  // namespace

std::vector<std::uint32_t> boundedGraphemeStarts(std::string_view s) { return boundedStarts(s, nullptr); }

std::vector<std::uint32_t> boundedGraphemeStarts(std::string_view s, std::vector<char>& continues) {
    return boundedStarts(s, &continues);
}

std::vector<std::uint32_t> boundedGraphemeStarts(std::string_view s, std::string_view context) {
    return boundedStarts(s, nullptr, context);
}

std::vector<std::uint32_t> boundedGraphemeStarts(std::string_view s, std::string_view context,
                                                 std::vector<char>& continues) {
    return boundedStarts(s, &continues, context);
}

std::vector<std::string> boundedGraphemes(std::string_view s) {
    const auto starts = boundedGraphemeStarts(s);
    std::vector<std::string> out;
    out.reserve(starts.size() - 1);
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) out.emplace_back(s.substr(starts[i], starts[i + 1] - starts[i]));
    return out;
}

char32_t nextScalar(std::string_view s, std::size_t& i) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    auto at = static_cast<int32_t>(i);
    UChar32 c;
    U8_NEXT(p, at, static_cast<int32_t>(s.size()), c);
    i = static_cast<std::size_t>(at);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

bool joinsPrevious(char32_t c) {
    if (c < 0x80) return false;
    const auto b = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return b == U_GCB_EXTEND || b == U_GCB_ZWJ || b == U_GCB_SPACING_MARK;
}

bool joinsNext(char32_t c) {
    return c >= 0x80 && u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_PREPEND;
}

std::size_t separableBoundaryFrom(std::string_view s, std::size_t from) {
    const auto n = s.size();
    if (from == 0 || from >= n) return std::min(from, n);
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    // Two scalars every rule breaks between, judged by the two alone, where
    // no rule that looks further back reaches across. Each must be a
    // character's whole or its end on its own side: ASCII, a control, a
    // Hangul jamo or syllable, or "Other" (pictographs among them). Not a
    // mark, joiner or spacing mark, which join what comes before (and after
    // which an emoji sequence or a conjunct may go on); not a prefix, which
    // joins what follows; not a flag letter, paired off counting back
    // through its run. Of those, only CR LF and Hangul jamo that build a
    // syllable join. Text in most scripts, Hangul and emoji among them,
    // can be cut between nearly every two characters this way.
    const auto gcb = [](UChar32 c) {
        return c < 0x80 ? (c == '\r' ? U_GCB_CR : c == '\n' ? U_GCB_LF : U_GCB_OTHER)
                        : static_cast<UGraphemeClusterBreak>(u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK));
    };
    const auto whole = [](UGraphemeClusterBreak b) {
        switch (b) {
        case U_GCB_OTHER:
        case U_GCB_CONTROL:
        case U_GCB_CR:
        case U_GCB_LF:
        case U_GCB_L:
        case U_GCB_V:
        case U_GCB_T:
        case U_GCB_LV:
        case U_GCB_LVT: return true;
        default: return false;
        }
    };
    const auto separable = [&](UChar32 before, UChar32 after) {
        if (before < 0 || after < 0) return false;
        const auto b = gcb(before), a = gcb(after);
        if (!whole(b) || !whole(a)) return false;
        if (b == U_GCB_CR && a == U_GCB_LF) return false;
        if (b == U_GCB_L && (a == U_GCB_L || a == U_GCB_V || a == U_GCB_LV || a == U_GCB_LVT)) return false;
        if ((b == U_GCB_LV || b == U_GCB_V) && (a == U_GCB_V || a == U_GCB_T)) return false;
        if ((b == U_GCB_LVT || b == U_GCB_T) && a == U_GCB_T) return false;
        return true;
    };
    auto j = from;
    while (j < n && U8_IS_TRAIL(p[j])) ++j;
    while (j < n) {
        if (isAscii(s[j - 1]) && isAscii(s[j])) {
            if (!(s[j - 1] == '\r' && s[j] == '\n')) return j;
            ++j;
            continue;
        }
        auto k = static_cast<int32_t>(j);
        UChar32 before;
        U8_PREV(p, 0, k, before);
        auto next = static_cast<int32_t>(j);
        UChar32 after;
        U8_NEXT(p, next, static_cast<int32_t>(n), after);
        if (separable(before, after)) return j;
        j = static_cast<std::size_t>(next);
    }
    return n;
}

std::size_t graphemeCount(std::string_view s) {
    std::size_t count = 0;
    walkBoundaries(
        s,
        [&](std::size_t i, std::size_t k) {
            count += k - i;
            // CR LF is one character.
            for (auto p = i; p + 1 < k;) {
                const void* cr = std::memchr(s.data() + p, '\r', k - 1 - p);
                if (!cr) break;
                p = static_cast<std::size_t>(static_cast<const char*>(cr) - s.data());
                if (s[p + 1] == '\n') --count;
                ++p;
            }
        },
        [&](std::size_t) { ++count; });
    return count;
}

namespace {

const icu::Normalizer2& nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    return *icu::Normalizer2::getNFCInstance(status);
}
const icu::Normalizer2& nfdNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    return *icu::Normalizer2::getNFDInstance(status);
}

std::unique_ptr<icu::Collator> madeCollator(const std::string& locale, int kind) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale(locale.c_str()), status));
    if (!made || U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        made.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (!made) throw std::runtime_error("The text services could not be started.");
    if (kind == 1) made->setStrength(icu::Collator::SECONDARY);
    if (kind == 2) made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return made;
}

icu::Collator& collator(const std::string& locale, int kind) {
    if (cachesGone) {
        // The last one made alone is kept (a pointer, which stays
        // readable) until the next call.
        thread_local icu::Collator* afterCaches = nullptr;
        delete afterCaches;
        afterCaches = madeCollator(locale, kind).release();
        return *afterCaches;
    }
    markCaches();
    thread_local std::map<std::pair<std::string, int>, std::unique_ptr<icu::Collator>> cache;
    auto& slot = cache[{locale, kind}];
    if (!slot) slot = madeCollator(locale, kind);
    return *slot;
}

int compareWith(icu::Collator& c, std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    auto r = c.compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                           icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::string localeOr(const std::optional<std::string>& locale) { return locale ? *locale : currentLocale(); }

}  // namespace

std::string currentLocale() {
    std::lock_guard lock(localeMutex);
    return localeStorage();
}

void setCurrentLocale(const std::string& id) {
    std::lock_guard lock(localeMutex);
    localeStorage() = id;
}

std::vector<std::string> graphemes(std::string_view s) {
    auto b = graphemeBoundaries(s);
    std::vector<std::string> out;
    out.reserve(b.size());
    for (std::size_t i = 0; i + 1 < b.size(); ++i) out.emplace_back(s.substr(b[i], b[i + 1] - b[i]));
    return out;
}


std::string prefix(std::string_view s, std::size_t count) { return substring(s, 0, count); }

std::string substring(std::string_view s, std::size_t start, std::size_t length) {
    auto b = graphemeBoundaries(s);
    const std::size_t n = b.size() - 1;
    if (start >= n) return {};
    std::size_t end = length > n - start ? n : start + length;
    return std::string(s.substr(b[start], b[end] - b[start]));
}

std::u32string toUtf32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    int32_t i = 0;
    const auto n = static_cast<int32_t>(s.size());
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    while (i < n) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

std::string toUtf8(char32_t scalar) {
    char buf[4];
    int32_t i = 0;
    UBool err = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buf), i, 4, static_cast<UChar32>(scalar), err);
    if (err) return "\xEF\xBF\xBD";
    return std::string(buf, static_cast<std::size_t>(i));
}

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        if (n - i < length) return false;
        if (p[i + 1] < low || p[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
        i += length;
    }
    return true;
}

std::string toUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) out += toUtf8(c);
    return out;
}

bool isLetter(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool isNumber(char32_t c) {
    auto t = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
    return t != U_NT_NONE;
}

bool isMark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }

bool isWhitespace(char32_t c) {
    if (c == U'\t') return true;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_Z_MASK) != 0;
}

bool isNewline(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isSpaceCharacter(std::string_view character) {
    if (character.empty()) return false;
    if (isAscii(character[0])) return isAsciiSpace(character[0]);
    std::size_t at = 0;
    const auto first = nextScalar(character, at);
    return isWhitespace(first) || isNewline(first);
}

bool isLetterOrNumber(std::string_view character) {
    // An ASCII character is a letter or number exactly when it is a-z, A-Z or 0-9.
    if (character.size() == 1 && isAscii(character[0])) {
        const char c = character[0];
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    auto scalars = toUtf32(character);
    if (scalars.empty()) return false;
    return isLetter(scalars.front()) || isNumber(scalars.front());
}

namespace {
template <class Pred>
std::string trimBy(std::string_view s, Pred drop) {
    auto u = toUtf32(s);
    std::size_t b = 0, e = u.size();
    while (b < e && drop(u[b])) ++b;
    while (e > b && drop(u[e - 1])) --e;
    if (b == 0 && e == u.size()) return std::string(s);
    return toUtf8(std::u32string_view(u).substr(b, e - b));
}
}  // namespace

std::string trimmed(std::string_view s) {
    return trimBy(s, [](char32_t c) { return isWhitespace(c) || isNewline(c); });
}

std::string trimmedSpacesAndTabs(std::string_view s) {
    return trimBy(s, [](char32_t c) {
        return c == U'\t' || (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_ZS_MASK) != 0;
    });
}

std::string trimmedOf(std::string_view s, std::u32string_view set) {
    return trimBy(s, [set](char32_t c) { return set.find(c) != std::u32string_view::npos; });
}

bool isBlank(std::string_view s) {
    // A text is nearly always plainly not blank within its first bytes:
    // stop at the first scalar that is not a space or line break rather than
    // decoding the whole text. Anything not well formed is left to trimmed().
    const auto n = s.size();
    for (std::size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c != ' ' && c != '\t' && !(c >= 0x0A && c <= 0x0D)) return false;
            ++i;
            continue;
        }
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (length == 0 || n - i < length || !isValidUtf8(s.substr(i, length))) return trimmed(s).empty();
        const auto scalar = toUtf32(s.substr(i, length));
        if (scalar.size() != 1) return trimmed(s).empty();
        if (!isWhitespace(scalar[0]) && !isNewline(scalar[0])) return false;
        i += length;
    }
    return true;
}

std::string lowercased(std::string_view s) {
    auto u = u16(s);
    u.toLower(icu::Locale::getRoot());
    return u8(u);
}

std::string uppercased(std::string_view s) {
    auto u = u16(s);
    u.toUpper(icu::Locale::getRoot());
    return u8(u);
}

std::string lowercased(std::string_view s, const std::string& locale) {
    auto u = u16(s);
    u.toLower(icu::Locale(locale.c_str()));
    return u8(u);
}

std::string nfc(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    auto out = nfcNormalizer().normalize(u16(s), status);
    return u8(out);
}

std::string nfd(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    auto out = nfdNormalizer().normalize(u16(s), status);
    return u8(out);
}

namespace {
// Folds one character (a grapheme) on its own.
std::string foldCharacter(std::string_view ch, FoldOptions options, const std::optional<std::string>& locale) {
    icu::UnicodeString u = u16(ch);
    UErrorCode status = U_ZERO_ERROR;
    if (options.diacriticInsensitive) {
        u = nfdNormalizer().normalize(u, status);
        icu::UnicodeString stripped;
        for (int32_t i = 0; i < u.length();) {
            UChar32 c = u.char32At(i);
            if ((U_GET_GC_MASK(c) & U_GC_MN_MASK) == 0) stripped.append(c);
            i += U16_LENGTH(c);
        }
        u = stripped;
    }
    if (options.caseInsensitive) {
        if (locale)
            u.toLower(icu::Locale(locale->c_str()));
        else
            u.foldCase();
    }
    status = U_ZERO_ERROR;
    u = nfcNormalizer().normalize(u, status);
    return u8(u);
}
}  // namespace

std::string foldedCharacter(std::string_view character) {
    if (character.size() == 1 && isAscii(character[0])) {
        const char c = character[0];
        return std::string(1, (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    }
    // Text in most scripts uses a few thousand characters over and over:
    // each thread keeps the folds it has made of short ones.
    if (character.size() > 16 || cachesGone) return foldCharacter(character, {}, std::nullopt);
    markCaches();
    thread_local std::unordered_map<std::string, std::string> made;
    const std::string key(character);
    if (const auto it = made.find(key); it != made.end()) return it->second;
    if (made.size() >= 8192) made.clear();
    auto f = foldCharacter(character, {}, std::nullopt);
    made.emplace(key, f);
    return f;
}

std::string folded(std::string_view s, FoldOptions options, const std::optional<std::string>& locale) {
    // The text alone, each character folded as foldedWithMap folds it, with
    // no list of characters made on the way: that list (two strings a
    // character) made folding a 10 MB note take seconds.
    const auto starts = boundedGraphemeStarts(s);
    const bool plain = !locale && options.caseInsensitive && options.diacriticInsensitive;
    std::string out;
    out.reserve(s.size());
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        const auto ch = s.substr(starts[k], starts[k + 1] - starts[k]);
        if (ch.size() == 1 && isAscii(ch[0]) && !(locale && ch[0] == 'I')) {
            char c = ch[0];
            if (options.caseInsensitive && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            out += c;
            continue;
        }
        out += plain ? foldedCharacter(ch) : foldCharacter(ch, options, locale);
    }
    return out;
}

FoldedText foldedWithMap(std::string_view s, FoldOptions options, const std::optional<std::string>& locale) {
    FoldedText out;
    auto chars = boundedGraphemes(s);
    out.characters.reserve(chars.size());
    out.originalCharacter.reserve(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        // An ASCII character folds to itself or its lower case (no marks to
        // remove, already composed); only a locale's own rules for I differ.
        if (chars[i].size() == 1 && isAscii(chars[i][0]) && !(locale && chars[i][0] == 'I')) {
            char c = chars[i][0];
            if (options.caseInsensitive && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            out.text += c;
            out.characters.emplace_back(1, c);
            out.originalCharacter.push_back(i);
            continue;
        }
        auto f = foldCharacter(chars[i], options, locale);
        if (f.empty()) continue;
        out.text += f;
        // A folded character can become several (ß → ss); each maps back.
        for (auto& piece : graphemes(f)) {
            out.characters.push_back(std::move(piece));
            out.originalCharacter.push_back(i);
        }
    }
    return out;
}

int canonicalCompare(std::string_view a, std::string_view b) {
    auto ua = toUtf32(nfc(a));
    auto ub = toUtf32(nfc(b));
    auto r = ua.compare(ub);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b, const std::optional<std::string>& locale) {
    return compareWith(collator(localeOr(locale), 1), a, b);
}

int localizedCompare(std::string_view a, std::string_view b, const std::optional<std::string>& locale) {
    return compareWith(collator(localeOr(locale), 0), a, b);
}

int localizedStandardCompare(std::string_view a, std::string_view b, const std::optional<std::string>& locale) {
    return compareWith(collator(localeOr(locale), 2), a, b);
}

bool containsFolded(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    return folded(haystack).find(folded(needle)) != std::string::npos;
}

std::string conjunctionList(const std::vector<std::string>& items, const std::optional<std::string>& locale) {
    if (items.empty()) return {};
    if (items.size() == 1) return items.front();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> f(
        icu::ListFormatter::createInstance(icu::Locale(localeOr(locale).c_str()), status));
    if (!f || U_FAILURE(status)) throw std::runtime_error("The text services could not be started.");
    std::vector<icu::UnicodeString> u;
    u.reserve(items.size());
    for (const auto& i : items) u.push_back(u16(i));
    icu::UnicodeString out;
    f->format(u.data(), static_cast<int32_t>(u.size()), out, status);
    return u8(out);
}

std::vector<std::string> splitKeeping(std::string_view s, bool (*keep)(std::string_view character)) {
    std::vector<std::string> out;
    std::string current;
    for (auto& ch : graphemes(s)) {
        if (keep(ch)) {
            current += ch;
        } else if (!current.empty()) {
            out.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

std::vector<std::string> words(std::string_view s) {
    return splitKeeping(s, [](std::string_view ch) {
        auto u = toUtf32(ch);
        return !u.empty() && !isWhitespace(u.front()) && !isNewline(u.front());
    });
}

std::vector<std::string_view> nonEmptyLines(std::string_view s) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from <= s.size()) {
        auto at = s.find('\n', from);
        if (at == std::string_view::npos) at = s.size();
        auto line = s.substr(from, at - from);
        if (at < s.size() && line.ends_with('\r')) line.remove_suffix(1);
        if (!line.empty()) lines.push_back(line);
        from = at + 1;
    }
    return lines;
}

}  // namespace orvel::text
