// Fixed ring of records in which the newest write pushes out the oldest unread record:
// a ring of N slots holds at most N - 1 records.
#pragma once

#include <array>
#include <cstddef>

namespace rtx_legacy {

template <typename Record, std::size_t Slots>
class Ring {
public:
    bool empty() const { return read_ == write_; }

    void push(const Record& record)
    {
        slots_[write_] = record;
        write_ = next(write_);
        if (write_ == read_)
            read_ = next(read_);
    }

    bool pop(Record& out)
    {
        if (empty())
            return false;
        out = slots_[read_];
        read_ = next(read_);
        return true;
    }

    void clear() { read_ = write_ = 0; }

    // Visits the waiting records from the newest back to the oldest; stops when f returns true.
    template <typename F>
    bool anyFromNewest(F f) const
    {
        for (std::size_t i = write_; i != read_;) {
            i = i == 0 ? Slots - 1 : i - 1;
            if (f(slots_[i]))
                return true;
        }
        return false;
    }

    // Removes the waiting records that match, keeping the order of the others.
    template <typename F>
    void removeIf(F matches)
    {
        std::size_t out = read_;
        for (std::size_t i = read_; i != write_; i = next(i)) {
            if (matches(slots_[i]))
                continue;
            if (out != i)
                slots_[out] = slots_[i];
            out = next(out);
        }
        write_ = out;
    }

private:
    static std::size_t next(std::size_t i) { return i + 1 == Slots ? 0 : i + 1; }

    std::array<Record, Slots> slots_{};
    std::size_t read_ = 0;
    std::size_t write_ = 0;
};

} // namespace rtx_legacy
