/*
 * Holds a vector of shared pointers to const items and presents it as a sequence of the items
 * themselves. An item pushed by value gets an allocation of its own, while one pushed as a pointer
 * stays shared with whoever else holds it. Element access and iteration follow the pointers
 * without checking them, so a null pointer must not be put in.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

namespace orvel {

// A list of items read once and shared by every list naming them: copying
// the list copies pointers, never the items. Reads as a list of `T`; the
// items themselves never change once in.
template <typename T>
class SharedItems {
public:
    using Pointer = std::shared_ptr<const T>;
    using value_type = T;

    // Wraps the vector's own iterator and follows the stored pointer as well, so that loops and
    // algorithms see `const T&`. It becomes invalid whenever the vector's iterator does, for
    // example when `push_back` reallocates.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        explicit const_iterator(typename std::vector<Pointer>::const_iterator at) : at_(at) {}

        // The first step reaches the stored pointer, the second the item.
        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        reference operator[](difference_type n) const { return *at_[n]; }
        const_iterator& operator++() { ++at_; return *this; }
        const_iterator operator++(int) { auto was = *this; ++at_; return was; }
        const_iterator& operator--() { --at_; return *this; }
        const_iterator operator--(int) { auto was = *this; --at_; return was; }
        const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
        // Takes the iterator by value, so advancing it leaves the caller's unchanged.
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;
        friend bool operator<(const const_iterator& a, const const_iterator& b) { return a.at_ < b.at_; }
        friend bool operator>(const const_iterator& a, const const_iterator& b) { return b < a; }
        friend bool operator<=(const const_iterator& a, const const_iterator& b) { return !(b < a); }
        friend bool operator>=(const const_iterator& a, const const_iterator& b) { return !(a < b); }

    private:
        typename std::vector<Pointer>::const_iterator at_{};
    };
    using iterator = const_iterator;

    SharedItems() = default;
    // Takes the list by value and moves each item into its own allocation; a caller that passes a
    // temporary avoids copying the items.
    SharedItems(std::vector<T> items) {  // NOLINT(google-explicit-constructor): reads as the list it was
        items_.reserve(items.size());
        for (auto& item : items) push_back(std::move(item));
    }
    SharedItems(std::initializer_list<T> items) : SharedItems(std::vector<T>(items)) {}

    void push_back(T item) { items_.push_back(std::make_shared<const T>(std::move(item))); }
    // Allocates no item. The pointer may also lead into a larger block it keeps alive, as those
    // made in `PersonStanding::assemble` do.
    void push_back(Pointer item) { items_.push_back(std::move(item)); }
    void reserve(std::size_t n) { items_.reserve(n); }
    // Orders the items as `less` reads them, keeping equal ones in place.
    template <typename Less>
    void stableSort(Less less) {
        // Moves the pointers alone: references to items stay valid, and other lists sharing them
        // keep their own order.
        std::stable_sort(items_.begin(), items_.end(), [&](const Pointer& a, const Pointer& b) { return less(*a, *b); });
    }

    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    // No range check: `i` must be below `size()`, and `front` and `back` need a list that is not
    // empty.
    const T& operator[](std::size_t i) const { return *items_[i]; }
    const T& front() const { return *items_.front(); }
    const T& back() const { return *items_.back(); }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }
    // Copies each item, so the result can be changed without touching the shared ones.
    std::vector<T> copied() const { return std::vector<T>(begin(), end()); }

    // Equal when the items are, in order, wherever they are kept.
    friend bool operator==(const SharedItems& a, const SharedItems& b) {
        // Passing both ends makes lists of different length unequal. Comparing the pointers first
        // spares a full comparison for items the two lists share.
        return std::equal(a.items_.begin(), a.items_.end(), b.items_.begin(), b.items_.end(),
                          [](const Pointer& x, const Pointer& y) { return x == y || *x == *y; });
    }

private:
    std::vector<Pointer> items_;
};

}  // namespace orvel
