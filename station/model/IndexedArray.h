#pragma once
// Fixed arrays indexed the way the training model counts: weeks 1..12, activity codes 1..23,
// samples 0..800. Indexing outside the range throws, so a bad week or activity code from a
// device or a stored row can never read or write past an array.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace oxlet {

template <typename T, int First, int Last>
class IndexedArray {
    static_assert(Last >= First, "empty index range");

public:
    static constexpr int kFirst = First;
    static constexpr int kLast = Last;
    static constexpr std::size_t kCount = static_cast<std::size_t>(Last - First + 1);

    static constexpr bool Contains(long long index) { return index >= First && index <= Last; }

    T& operator[](long long index) { return values_[Slot(index)]; }
    const T& operator[](long long index) const { return values_[Slot(index)]; }

    void Fill(const T& value) { values_.fill(value); }
    T* data() { return values_.data(); }
    const T* data() const { return values_.data(); }

    auto begin() { return values_.begin(); }
    auto end() { return values_.end(); }
    auto begin() const { return values_.begin(); }
    auto end() const { return values_.end(); }

    friend bool operator==(const IndexedArray&, const IndexedArray&) = default;

private:
    static std::size_t Slot(long long index)
    {
        if (!Contains(index))
            throw std::out_of_range("index " + std::to_string(index) + " outside " + std::to_string(First) + ".."
                                    + std::to_string(Last));
        return static_cast<std::size_t>(index - First);
    }

    std::array<T, kCount> values_{};
};

} // namespace oxlet
