#include "text_encoding.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "encoding_indexes.h"

namespace {

constexpr std::string_view kNames[] = {
    "UTF-8",       "IBM866",       "ISO-8859-2",   "ISO-8859-3",  "ISO-8859-4",   "ISO-8859-5",   "ISO-8859-6",
    "ISO-8859-7",  "ISO-8859-8",   "ISO-8859-10",  "ISO-8859-13", "ISO-8859-14",  "ISO-8859-15",  "ISO-8859-16",
    "KOI8-R",      "KOI8-U",       "macintosh",    "windows-874", "windows-1250", "windows-1251", "windows-1252",
    "windows-1253", "windows-1254", "windows-1255", "windows-1256", "windows-1257", "windows-1258", "x-mac-cyrillic",
    "ISO-8859-8-I", "GBK",         "gb18030",      "Big5",        "EUC-JP",       "Shift_JIS",    "EUC-KR",
    "x-user-defined", "UTF-16BE",  "UTF-16LE",     "ISO-2022-JP", "replacement",
};
static_assert(std::size(kNames) == static_cast<std::size_t>(Encoding::Replacement) + 1);

bool IsLabelSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

} // namespace

std::optional<Encoding> EncodingForLabel(std::string_view label)
{
    while (!label.empty() && IsLabelSpace(label.front())) label.remove_prefix(1);
    while (!label.empty() && IsLabelSpace(label.back())) label.remove_suffix(1);
    std::string lower(label);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const auto* const begin = std::begin(encoding_index::kLabels);
    const auto* const end = std::end(encoding_index::kLabels);
    const auto* const found = std::lower_bound(
        begin, end, lower, [](const encoding_index::Label& entry, const std::string& key) { return entry.label < key; });
    if (found == end || found->label != lower) return std::nullopt;
    return found->encoding;
}

std::string_view EncodingName(Encoding encoding)
{
    return kNames[static_cast<std::size_t>(encoding)];
}

bool IsReadable(Encoding encoding)
{
    return encoding != Encoding::Iso2022Jp && encoding != Encoding::Replacement;
}

bool IsUtf16(Encoding encoding)
{
    return encoding == Encoding::Utf16Be || encoding == Encoding::Utf16Le;
}
