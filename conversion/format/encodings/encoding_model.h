#pragma once

#include <cstddef>
#include <cstdint>

#include "text_encoding.h"

// What the guess knows of the languages that the single-byte encodings
// serve, learnt from real text by generate-encoding-model into
// encoding_model.cpp.
namespace encoding_model {

// A character's class in a language: the fixed ones, then one for each of
// its letters, in either case.
enum Class : std::uint8_t {
    kBoundary = 0,    // ASCII other than a letter: spaces, digits, punctuation
    kAsciiLetter = 1, // an ASCII letter that is not one of the language's
    kOtherLetter = 2, // a letter or mark above 0x7F that is not one of its own
    kSymbol = 3,      // another character above 0x7F
    kFirstLetter = 4,
};
// A byte's entry in a table: its class, and a flag for a capital or a small
// letter; kNoCharacter for a byte without a character, or a C1 control.
constexpr std::uint8_t kClassMask = 0x3F;
constexpr std::uint8_t kUpper = 0x40;
constexpr std::uint8_t kLower = 0x80;
constexpr std::uint8_t kNoCharacter = 0xFF;

struct Language {
    const char* locale;
    std::uint8_t classes;
    // How unlikely class b is after class a, costs[a * classes + b]: the
    // probability's -log2, in quarter bits.
    const std::uint8_t* costs;
    const std::uint8_t* ascii; // the entries of bytes 0x00 to 0x7F
};
extern const Language kLanguages[43];

// A language in one of the encodings its text is saved in.
struct Pairing {
    Encoding encoding;
    std::uint8_t language; // in kLanguages
    const std::uint8_t* high; // the entries of bytes 0x80 to 0xFF
};
extern const Pairing kPairings[135];

} // namespace encoding_model
