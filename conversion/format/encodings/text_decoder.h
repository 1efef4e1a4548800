#pragma once

#include <cstddef>
#include <cstdint>

#include "text_encoding.h"
#include "utf8.h"

// Decodes text in one of the encodings that a hotlist can be read in, a
// block at a time, as the Encoding Standard's decoders do: a sequence cut by
// the end of a block goes on in the next, and bytes that are not valid in
// the encoding come out as U+FFFD. What a decoder hears of is told to its
// Listener, which Decode() below makes UTF-8 of and the guess scores.
class TextDecoder {
public:
    // Not for UTF-16, which is read before the lines (utf16_source.h), nor
    // for the two encodings that cannot be read.
    explicit TextDecoder(Encoding encoding);

    // The most Decode() writes for count bytes.
    static std::size_t MaxOutput(std::size_t count) { return 3 * count + 16; }
    // Appends the UTF-8 of [in, in + count) at out; returns its end.
    char* Decode(const char* in, std::size_t count, char* out);
    // The input ends: a sequence still open is a U+FFFD.
    char* Finish(char* out);

    // Whether no sequence is open, so that the next byte starts afresh.
    bool AtBoundary() const { return first_ == 0 && second_ == 0 && third_ == 0 && utf8Needed_ == 0; }

    // Runs the decoder over [in, end), telling listener each character
    // (Character(code point)), each run of ASCII bytes (Ascii(p, count)) and
    // each error (Error()); with end-of-input, Finish's error too.
    template <class Listener>
    void Run(const unsigned char* in, const unsigned char* end, Listener& listener);
    template <class Listener>
    void RunFinish(Listener& listener);

private:
    template <class Listener>
    void Step(unsigned char byte, unsigned char* requeue, int& requeued, Listener& listener);

    enum class Kind : std::uint8_t { Utf8, SingleByte, UserDefined, Gb18030, Big5, EucJp, ShiftJis, EucKr };
    Kind kind_;
    const char16_t* singleByte_ = nullptr;
    // The standard's decoder state: lead bytes held, and UTF-8's.
    unsigned char first_ = 0;
    unsigned char second_ = 0;
    unsigned char third_ = 0;
    bool jis0212_ = false;
    std::uint32_t utf8Point_ = 0;
    unsigned char utf8Needed_ = 0;
    unsigned char utf8Seen_ = 0;
    unsigned char utf8Lower_ = 0x80;
    unsigned char utf8Upper_ = 0xBF;
};


#include "text_decoder.inc"
