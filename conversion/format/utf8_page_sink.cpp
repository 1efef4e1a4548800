#include "utf8_page_sink.h"

#include <algorithm>

#include "encoding_guess.h"

Utf8PageSink::Utf8PageSink(ByteSink& sink, std::optional<Encoding> encoding, std::optional<Encoding> locale)
    : sink_(sink), locale_(locale)
{
    if (encoding) {
        encoding_ = *encoding;
        decoder_.emplace(*encoding);
    }
}

bool Utf8PageSink::Write(const char* bytes, std::size_t count)
{
    if (decoder_) return Pass(bytes, count);
    if (held_.empty()) {
        // ASCII reads alike in every candidate: it goes on at once.
        const auto* const begin = reinterpret_cast<const unsigned char*>(bytes);
        const std::size_t plain = static_cast<std::size_t>(text_decoding::AsciiRunEnd(begin, begin + count) - begin);
        if (plain > 0 && !sink_.Write(bytes, plain)) return false;
        if (plain > 0) beforeHeld_ = bytes[plain - 1];
        bytes += plain;
        count -= plain;
        if (count == 0) return true;
    }
    // Held exactly up to where the guess has enough, wherever the page's
    // blocks are cut, so that the same page gives the same guess.
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t taken = std::min(count, kHeldBytes - held_.size());
    const std::size_t above = text_decoding::BytesAbove7F(begin, taken);
    if (heldAbove7F_ + above >= kGuessBytes) {
        // The sample ends at the byte that completes it.
        taken = 0;
        while (heldAbove7F_ < kGuessBytes) heldAbove7F_ += begin[taken++] >> 7;
    } else {
        heldAbove7F_ += above;
    }
    // Room for all that may be held, once: growing by doubling would copy
    // it again and again. Only the pages written to are touched.
    if (held_.empty()) held_.reserve(kHeldBytes);
    held_.append(bytes, taken);
    if (heldAbove7F_ < kGuessBytes && held_.size() < kHeldBytes) return true;
    return Decide(false) && Pass(bytes + taken, count - taken);
}

bool Utf8PageSink::Finish()
{
    if (!decoder_) {
        if (held_.empty()) return true; // ASCII only: nothing to decide
        if (!Decide(true)) return false;
    }
    decoded_.resize(TextDecoder::MaxOutput(0));
    const char* const end = decoder_->Finish(decoded_.data());
    const std::size_t size = static_cast<std::size_t>(end - decoded_.data());
    return size == 0 || sink_.Write(decoded_.data(), size);
}

bool Utf8PageSink::Decide(bool complete)
{
    const EncodingGuess guess = GuessEncoding(held_, complete, locale_, beforeHeld_);
    encoding_ = guess.encoding;
    byLocale_ = guess.byLocale;
    guessed_ = true;
    decoder_.emplace(encoding_);
    std::string held;
    held.swap(held_);
    return Pass(held.data(), held.size());
}

bool Utf8PageSink::Pass(const char* bytes, std::size_t count)
{
    return encoding_ == Encoding::Utf8 ? PassUtf8(bytes, count) : PassDecoded(bytes, count);
}

// Valid UTF-8 goes on in place; the decoder takes a character cut by the
// block's end, what is not valid, and everything until it is back at a
// character's start.
bool Utf8PageSink::PassUtf8(const char* bytes, std::size_t count)
{
    while (count > 0) {
        if (!decoder_->AtBoundary()) {
            // At most the three bytes that finish a character, one at a time.
            std::size_t taken = 0;
            decoded_.resize(TextDecoder::MaxOutput(4));
            char* out = decoded_.data();
            while (taken < count && !decoder_->AtBoundary()) out = decoder_->Decode(bytes + taken++, 1, out);
            const std::size_t size = static_cast<std::size_t>(out - decoded_.data());
            if (size > 0 && !sink_.Write(decoded_.data(), size)) return false;
            bytes += taken;
            count -= taken;
            continue;
        }
        const std::size_t valid = ValidUtf8Length(bytes, count);
        if (valid > 0 && !sink_.Write(bytes, valid)) return false;
        bytes += valid;
        count -= valid;
        if (count == 0) return true;
        // Not valid here, or cut by the end: up to the next ASCII byte, the decoder decides.
        const char* const stop = std::find_if(bytes + 1, bytes + count, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        const std::size_t odd = static_cast<std::size_t>(stop - bytes);
        if (!PassDecoded(bytes, odd)) return false;
        bytes += odd;
        count -= odd;
    }
    return true;
}

bool Utf8PageSink::PassDecoded(const char* bytes, std::size_t count)
{
    // A block at a time, so that what is decoded stays small.
    constexpr std::size_t kPiece = 64 * 1024;
    while (count > 0) {
        const std::size_t piece = std::min(count, kPiece);
        decoded_.resize(TextDecoder::MaxOutput(piece));
        const char* const end = decoder_->Decode(bytes, piece, decoded_.data());
        const std::size_t size = static_cast<std::size_t>(end - decoded_.data());
        if (size > 0 && !sink_.Write(decoded_.data(), size)) return false;
        bytes += piece;
        count -= piece;
    }
    return true;
}
