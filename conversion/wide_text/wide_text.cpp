/*
 * Converts text between UTF-16 and UTF-8 and words Windows error codes in UTF-8. Encoding joins
 * surrogate pairs and writes a lone surrogate as three bytes; decoding accepts those three bytes
 * but refuses a pair spelled that way. Both public decoders share one loop, whose replacement
 * argument decides whether bad bytes are replaced or end the decoding.
 */
#include "wide_text.h"

#include <windows.h>

namespace {

bool IsLead(unsigned unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsTrail(unsigned unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// U+00E9 takes the second branch and gives C3 A9. Surrogates are not excluded from the third: D800
// gives ED A0 80.
void AppendUtf8(std::string& to, unsigned code)
{
    if (code < 0x80) {
        to += static_cast<char>(code);
    } else if (code < 0x800) {
        to += static_cast<char>(0xC0 | code >> 6);
        to += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        to += static_cast<char>(0xE0 | code >> 12);
        to += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        to += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        to += static_cast<char>(0xF0 | code >> 18);
        to += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        to += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        to += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The code point at text[at], moving at past it; -1 for bytes that are not
// the shortest UTF-8 of a code point, a surrogate's included.
long NextCode(const std::string& text, std::size_t& at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned first = byte(at);
    // 80 to BF only continue a sequence, and C0 and C1 could only begin an overlong one, so both
    // get length 0.
    const std::size_t length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
    if (length == 0 || first > 0xF4 || text.size() - at < length) return -1;
    // Keeps the payload bits of the first byte: the mask is 1F, 0F or 07 for lengths 2, 3 and 4.
    unsigned code = length == 1 ? first : first & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return -1;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // E0 80 80 passes the checks above but gives 0, which has a shorter form. Surrogates are let
    // through here; Decode judges them by what came before.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))) return -1;
    at += length;
    return static_cast<long>(code);
}

// Decodes text, with each stretch that is not UTF-8 as replacement, or
// failing at the first where replacement is empty.
bool Decode(const std::string& text, std::wstring& wide, const wchar_t* replacement)
{
    wide.clear();
    bool afterLead = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        long code = NextCode(text, at);
        // A pair of surrogates has one spelling only: the four bytes of the
        // code point it stands for.
        if (code >= 0 && afterLead && IsTrail(static_cast<unsigned>(code))) {
            at = start;
            code = -1;
        }
        if (code < 0) {
            if (*replacement == L'\0') {
                wide.clear();
                return false;
            }
            wide += replacement;
            // Skips one byte only, so that valid text right after a broken sequence survives: E2
            // 82 41 gives two replacements, then A.
            at = start + 1;
            afterLead = false;
            continue;
        }
        afterLead = IsLead(static_cast<unsigned>(code));
        if (code >= 0x10000) {
            // U+1F600 leaves F600 here, which splits into D83D and DE00.
            code -= 0x10000;
            wide += static_cast<wchar_t>(0xD800 + (code >> 10));
            wide += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(code);
        }
    }
    return true;
}

} // namespace

std::string Utf8FromWide(const std::wstring& text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned unit = static_cast<unsigned>(text[i]) & 0xFFFF;
        // A lead at the end of the text, or before anything but a trail, goes to the other branch
        // and is written alone.
        if (IsLead(unit) && i + 1 < text.size() && IsTrail(static_cast<unsigned>(text[i + 1]) & 0xFFFF)) {
            const unsigned trail = static_cast<unsigned>(text[++i]) & 0xFFFF;
            AppendUtf8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00));
        } else {
            AppendUtf8(utf8, unit);
        }
    }
    return utf8;
}

std::wstring WideFromUtf8(const std::string& text)
{
    std::wstring wide;
    Decode(text, wide, L"\uFFFD");
    return wide;
}

bool WideFromUtf8Exactly(const std::string& text, std::wstring& wide)
{
    return Decode(text, wide, L"");
}

std::string SystemMessage(unsigned long error)
{
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores a pointer to its own buffer through
    // the cast argument, and LocalFree must release it. On failure the length is 0, which leads to
    // the numbered message below.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? text : L"", length);
    if (text != nullptr) ::LocalFree(text);
    while (!message.empty() && (message.back() == L' ' || message.back() == L'\r' || message.back() == L'\n' ||
                                message.back() == L'.'))
        message.pop_back();
    if (message.empty()) return "Error " + std::to_string(error);
    return Utf8FromWide(message);
}
