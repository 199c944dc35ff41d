#pragma once

#include <memory>
#include <optional>
#include <initializer_list>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// A text that may be absent, read like std::optional<std::string>, whose
// characters are shared by every copy and never change once made: copying
// one costs a reference count, whatever its length. For texts one source
// hands out many times over (every occurrence of a repeating event carries
// its event's title, location and notes).
class SharedText {
public:
    SharedText() = default;
    SharedText(std::nullopt_t) {}
    SharedText(const char* text) : text_(std::make_shared<const std::string>(text)) {}
    SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(std::string_view text) : text_(std::make_shared<const std::string>(text)) {}
    SharedText(const std::optional<std::string>& text) {
        if (text) text_ = std::make_shared<const std::string>(*text);
    }
    SharedText(std::optional<std::string>&& text) {
        if (text) text_ = std::make_shared<const std::string>(std::move(*text));
    }

    bool has_value() const { return text_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const std::string& operator*() const { return *text_; }
    const std::string* operator->() const { return text_.get(); }
    const std::string& value() const {
        if (!text_) throw std::bad_optional_access();
        return *text_;
    }
    std::string value_or(std::string fallback) const { return text_ ? *text_ : std::move(fallback); }
    // A copy of the characters, for callers that keep a plain text.
    std::optional<std::string> copied() const {
        if (!text_) return std::nullopt;
        return *text_;
    }
    // Whether both share the same characters (not merely equal ones).
    bool sharesWith(const SharedText& other) const { return text_ && text_ == other.text_; }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        if (a.text_ == b.text_) return true;
        if (!a.text_ || !b.text_) return false;
        return *a.text_ == *b.text_;
    }
    friend bool operator==(const SharedText& a, std::nullopt_t) { return !a.text_; }
    friend bool operator==(const SharedText& a, const char* b) { return a.text_ && *a.text_ == b; }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.text_ && *a.text_ == b; }
    friend bool operator==(const SharedText& a, const std::optional<std::string>& b) {
        if (!a.text_ || !b) return !a.text_ && !b;
        return *a.text_ == *b;
    }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& t);

private:
    std::shared_ptr<const std::string> text_;
};

// A list that never changes once made, shared by every copy like
// SharedText; read like a const std::vector.
template <class T>
class SharedList {
public:
    SharedList() = default;
    SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}
    explicit SharedList(std::vector<T> items) {
        if (!items.empty()) items_ = std::make_shared<const std::vector<T>>(std::move(items));
    }

    const std::vector<T>& items() const { return items_ ? *items_ : empty_; }
    auto begin() const { return items().begin(); }
    auto end() const { return items().end(); }
    std::size_t size() const { return items().size(); }
    bool empty() const { return items().empty(); }
    const T& operator[](std::size_t i) const { return items()[i]; }
    bool sharesWith(const SharedList& other) const { return items_ && items_ == other.items_; }

    friend bool operator==(const SharedList& a, const SharedList& b) { return a.items() == b.items(); }

private:
    static inline const std::vector<T> empty_{};
    std::shared_ptr<const std::vector<T>> items_;
};

}  // namespace orvel
