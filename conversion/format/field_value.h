#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

// A field's value: its bytes, with kSlack more bytes of room after them, so
// that copies and scans may move whole blocks across its end. Swapping keeps
// both buffers, so that nothing is allocated per line.
class FieldValue {
public:
    static constexpr std::size_t kSlack = 128;

    FieldValue() : bytes_(new char[kInitialCapacity + kSlack]), capacity_(kInitialCapacity) {}
    FieldValue(const FieldValue&) = delete;
    FieldValue& operator=(const FieldValue&) = delete;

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
    void Clear() { size_ = 0; }
    void swap(FieldValue& other) noexcept
    {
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

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_;
};
