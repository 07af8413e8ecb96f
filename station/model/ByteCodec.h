#pragma once
// Little-endian readers and writers for the binary columns (FITUnits, weekshedule,
// actdetails, CardioTest, OrigHR, VTL).
//
// Each column layout is written once, as a function template over the "io" object: called
// with a ByteReader it decodes, with a ByteWriter it encodes, so the two directions cannot
// drift apart.
//
// Reading a column shorter than its layout behaves like the stream reads the stored data
// were made with: a field gets the bytes that remain (low bytes first) and keeps the rest of
// its old value; fields after the end keep their values untouched.

#include "model/IndexedArray.h"
#include "model/Real6.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace oxlet {

class ByteReader {
public:
    explicit ByteReader(const QByteArray& bytes)
        : data_(reinterpret_cast<const uint8_t*>(bytes.constData())), size_(static_cast<std::size_t>(bytes.size()))
    {
    }

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }

    // Copies up to n bytes into out; returns how many were there.
    std::size_t Raw(uint8_t* out, std::size_t n)
    {
        const std::size_t take = n < remaining() ? n : remaining();
        if (take > 0)
            std::memcpy(out, data_ + pos_, take);
        pos_ += take;
        return take;
    }

    void Skip(std::size_t n) { pos_ += n < remaining() ? n : remaining(); }
    void Filler(std::size_t n) { Skip(n); }
    void SeekTo(std::size_t offset) { pos_ = offset < size_ ? offset : size_; }

    template <typename Int>
    requires std::is_integral_v<Int>
    void Field(Int& value)
    {
        using U = std::make_unsigned_t<Int>;
        uint8_t le[sizeof(Int)];
        U u = static_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(Int); ++i)
            le[i] = static_cast<uint8_t>(u >> (8 * i));
        Raw(le, sizeof(Int));
        u = 0;
        for (std::size_t i = sizeof(Int); i-- > 0;)
            u = static_cast<U>((u << 8) | le[i]);
        value = static_cast<Int>(u);
    }

    template <typename E>
    requires std::is_enum_v<E>
    void Field(E& value)
    {
        auto raw = static_cast<std::underlying_type_t<E>>(value);
        Field(raw);
        value = static_cast<E>(raw);
    }

    void Field(Real6& value)
    {
        Real6::Bytes b = value.bytes();
        Raw(b.data(), b.size());
        value = Real6::FromBytes(b);
    }

    template <std::size_t N>
    void Field(std::array<uint8_t, N>& bytes)
    {
        Raw(bytes.data(), N);
    }

    template <typename T, int First, int Last>
    void Field(IndexedArray<T, First, Last>& values)
    {
        for (auto& v : values)
            Field(v);
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

class ByteWriter {
public:
    const QByteArray& bytes() const { return out_; }
    std::size_t position() const { return static_cast<std::size_t>(out_.size()); }

    void Raw(const uint8_t* in, std::size_t n)
    {
        out_.append(reinterpret_cast<const char*>(in), static_cast<qsizetype>(n));
    }
    void Filler(std::size_t n) { out_.append(static_cast<qsizetype>(n), '\0'); }

    template <typename Int>
    requires std::is_integral_v<Int>
    void Field(const Int& value)
    {
        using U = std::make_unsigned_t<Int>;
        const U u = static_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(Int); ++i)
            out_.append(static_cast<char>(static_cast<uint8_t>(u >> (8 * i))));
    }

    template <typename E>
    requires std::is_enum_v<E>
    void Field(const E& value) { Field(static_cast<std::underlying_type_t<E>>(value)); }

    void Field(const Real6& value) { Raw(value.bytes().data(), Real6::kSize); }

    template <std::size_t N>
    void Field(const std::array<uint8_t, N>& bytes)
    {
        Raw(bytes.data(), N);
    }

    template <typename T, int First, int Last>
    void Field(const IndexedArray<T, First, Last>& values)
    {
        for (const auto& v : values)
            Field(v);
    }

private:
    QByteArray out_;
};

} // namespace oxlet
