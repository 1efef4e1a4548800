#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "byte_stream.h"
#include "text_decoder.h"
#include "text_encoding.h"

// Passes the page on to sink as UTF-8, as its first line declares it. The
// page's own text is ASCII, so its bytes above 0x7F are those of the names
// and URLs: they are decoded from the hotlist's encoding, which is given or
// guessed from them, and bytes that are not valid there become U+FFFD.
// Valid UTF-8 passes as it is, in the same blocks.
//
// To guess, the page is held from its first byte above 0x7F until
// kGuessBytes such bytes, or kHeldBytes of page, have come, or the page
// ends; until that first byte it passes as it comes.
class Utf8PageSink final : public ByteSink {
public:
    static constexpr std::size_t kGuessBytes = 1024;
    static constexpr std::size_t kHeldBytes = 256 * 1024;

    // encoding: what the names and URLs are in; none to guess it, with
    // locale where they cannot tell (encoding_guess.h).
    Utf8PageSink(ByteSink& sink, std::optional<Encoding> encoding, std::optional<Encoding> locale = std::nullopt);
    bool Write(const char* bytes, std::size_t count) override;
    // Passes on what is held and what an unfinished sequence leaves; false
    // if that could not be written.
    bool Finish();

    // The encoding read, once decided; UTF-8 where no byte above 0x7F came.
    Encoding Decided() const { return decoder_ ? encoding_ : Encoding::Utf8; }
    bool Guessed() const { return guessed_; }
    bool ByLocale() const { return byLocale_; }

private:
    bool Decide(bool complete);
    bool Pass(const char* bytes, std::size_t count);
    bool PassUtf8(const char* bytes, std::size_t count);
    bool PassDecoded(const char* bytes, std::size_t count);

    ByteSink& sink_;
    Encoding encoding_ = Encoding::Utf8;
    std::optional<TextDecoder> decoder_; // none while nothing is decided
    std::optional<Encoding> locale_;
    bool guessed_ = false;
    bool byLocale_ = false;
    std::string held_;
    char beforeHeld_ = ' '; // the last byte passed on before held_
    std::size_t heldAbove7F_ = 0;
    std::string decoded_;
};
