#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "scan_kernels.h"

// A field's value, in one of two forms. Lent: the raw text of its line,
// which still lies in the reader's buffer, escaped only as the page is
// written, straight into the page. Kept: its bytes as the page writes them,
// with kSlack more bytes of room after them, so that copies and scans may
// move whole blocks across its end; a value is kept where its line was read
// across refills or its head was moved by a CR, and before the buffer that
// it borrows is refilled. Swapping keeps both buffers, so that nothing is
// allocated per line.
class FieldValue {
public:
    static constexpr std::size_t kSlack = 128;
    static_assert(kSlack >= kEscapeSlack);

    FieldValue() : bytes_(new char[kInitialCapacity + kSlack]), capacity_(kInitialCapacity) {}
    FieldValue(const FieldValue&) = delete;
    FieldValue& operator=(const FieldValue&) = delete;

    // The raw text [begin, end) of a line, which stays where it is until the
    // value is kept or changed.
    void Lend(const char* begin, const char* end)
    {
        lentBegin_ = begin;
        lentEnd_ = end;
    }
    bool Lent() const { return lentBegin_ != nullptr; }
    const char* LentBegin() const { return lentBegin_; }
    const char* LentEnd() const { return lentEnd_; }
    // The most bytes that the page writes for the value.
    std::size_t MostWritten() const
    {
        return Lent() ? kMaxGrowth * static_cast<std::size_t>(lentEnd_ - lentBegin_) : size_;
    }
    // Escapes lent text into the value's own bytes, before the text goes.
    void Keep(const ScanKernels& kernels)
    {
        if (!Lent()) return;
        const char* const begin = lentBegin_;
        lentBegin_ = nullptr;
        size_ = 0;
        Append(kernels, begin, lentEnd_);
    }
    // Appends [begin, end) of a line's text to a kept value as the page
    // writes it; false once a NUL has ended the text.
    bool Append(const ScanKernels& kernels, const char* begin, const char* end)
    {
        char* const out = Room(kMaxGrowth * static_cast<std::size_t>(end - begin));
        const EscapedValue escaped = kernels.escapeValue(out, begin, end);
        Grow(static_cast<std::size_t>(escaped.end - out));
        return escaped.whole;
    }

    // A kept value's bytes.
    const char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    std::string_view View() const { return {bytes_.get(), size_}; }

    // Where count more bytes go: room for them and kSlack more. They count
    // once Grow() says so.
    char* Room(std::size_t count)
    {
        if (count > capacity_ - size_) Reallocate(count);
        return bytes_.get() + size_;
    }
    void Grow(std::size_t count) { size_ += count; }
    // Empties the value: what is appended next is kept.
    void Clear()
    {
        size_ = 0;
        lentBegin_ = nullptr;
    }
    void swap(FieldValue& other) noexcept
    {
        std::swap(lentBegin_, other.lentBegin_);
        std::swap(lentEnd_, other.lentEnd_);
        std::swap(bytes_, other.bytes_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    static constexpr std::size_t kInitialCapacity = 192;

    void Reallocate(std::size_t count)
    {
        std::size_t capacity = capacity_ * 2;
        if (capacity - size_ < count) capacity = size_ + count;
        std::unique_ptr<char[]> bytes(new char[capacity + kSlack]);
        std::memcpy(bytes.get(), bytes_.get(), size_);
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }

    const char* lentBegin_ = nullptr; // null: kept
    const char* lentEnd_ = nullptr;
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_;
};
