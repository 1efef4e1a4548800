/*
 * Makes hotlists from translated country names installed on the system. CountryNames has
 * CatalogueOf find and read a language's binary catalogue, then uses Word to walk its tables of
 * lengths and offsets. HotlistOf keeps the names that the wanted encoding can hold, tested by
 * encoding each, and spreads them over links and folders. A missing catalogue gives no names, and
 * no names give an empty hotlist, so absence passes through without an exception.
 */
#include "real_text.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "hotlists_in_encodings.h"

namespace real_text {

const std::vector<Language>& Languages()
{
    using enum Encoding;
    static const std::vector<Language> languages = {
        {"cs", {Windows1250, Iso8859_2}},  {"sk", {Windows1250, Iso8859_2}},  {"pl", {Windows1250, Iso8859_2}},
        {"sl", {Windows1250, Iso8859_2}},  {"hr", {Windows1250, Iso8859_2}},  {"hu", {Windows1250, Iso8859_2}},
        {"ro", {Windows1250, Iso8859_2}}, {"ru", {Windows1251, Koi8R, Ibm866, Iso8859_5}},
        {"uk", {Windows1251, Koi8U}},      {"bg", {Windows1251}},             {"be", {Windows1251}},
        {"sr", {Windows1251}},             {"mk", {Windows1251}},             {"el", {Windows1253, Iso8859_7}},
        {"tr", {Windows1254}},             {"he", {Windows1255, Iso8859_8}},  {"ar", {Windows1256}},
        {"fa", {Windows1256}},             {"lt", {Windows1257, Iso8859_13}}, {"lv", {Windows1257, Iso8859_13}},
        {"et", {Windows1257}},             {"th", {Windows874}},              {"fr", {Windows1252, Macintosh}},
        {"de", {Windows1252, Iso8859_15}}, {"es", {Windows1252}},             {"pt", {Windows1252}},
        {"it", {Windows1252}},             {"nl", {Windows1252}},             {"sv", {Windows1252}},
        {"da", {Windows1252}},             {"nb", {Windows1252}},             {"fi", {Windows1252}},
        {"is", {Windows1252}},             {"ca", {Windows1252}},             {"ja", {ShiftJis, EucJp}},
        {"zh_CN", {Gbk}},                  {"zh_TW", {Big5}},                 {"ko", {EucKr}},
    };
    return languages;
}

namespace {

std::uint32_t Word(const std::string& bytes, std::size_t at, bool swapped)
{
    if (at + 4 > bytes.size()) throw std::runtime_error("a catalogue cut short");
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        // Builds the word from its bytes, so the processor's own order doesn't matter: DE 12 04 95
        // reads as 0x950412DE, and 95 04 12 DE does so when swapped.
        const auto byte = static_cast<std::uint8_t>(bytes[at + (swapped ? 3 - i : i)]);
        word |= static_cast<std::uint32_t>(byte) << (8 * i);
    }
    return word;
}

// The catalogue's bytes, from the language's own folder or, where a release
// names the folder by the language and a country (Debian 13 has nb_NO where
// Debian 12 has nb), from the first such folder.
std::string CatalogueOf(std::string_view locale)
{
    const std::filesystem::path root = "/usr/share/locale";
    std::vector<std::filesystem::path> folders = {root / locale};
    std::vector<std::filesystem::path> withCountry;
    std::error_code error;
    // A root that can't be opened is reported in error and leaves the loop nothing to do, where
    // the form without it would throw.
    for (const auto& entry : std::filesystem::directory_iterator(root, error))
        if (entry.path().filename().string().starts_with(std::string(locale) + "_")) withCountry.push_back(entry.path());
    // Directory order is not fixed, so sorting decides which country's folder comes first on each
    // system.
    std::sort(withCountry.begin(), withCountry.end());
    folders.insert(folders.end(), withCountry.begin(), withCountry.end());
    for (const std::filesystem::path& folder : folders) {
        std::ifstream file(folder / "LC_MESSAGES" / "iso_3166-1.mo", std::ios::binary);
        if (file) return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    return {};
}

} // namespace

std::vector<std::string> CountryNames(std::string_view locale)
{
    // A GNU message catalogue: a count, and the tables of the original and
    // the translated strings, each a length and an offset per string.
    const std::string bytes = CatalogueOf(locale);
    // The last header word read below starts at byte 16 and ends at 20.
    if (bytes.size() < 20) return {};
    // The magic number is read unswapped, so any other value is taken to mean the other byte
    // order.
    const bool swapped = Word(bytes, 0, false) != 0x950412DE;
    const std::uint32_t count = Word(bytes, 8, swapped);
    const std::uint32_t originals = Word(bytes, 12, swapped);
    const std::uint32_t translations = Word(bytes, 16, swapped);
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t originalLength = Word(bytes, originals + 8 * i, swapped);
        const std::uint32_t length = Word(bytes, translations + 8 * i, swapped);
        const std::uint32_t offset = Word(bytes, translations + 8 * i + 4, swapped);
        if (originalLength == 0 || offset + length > bytes.size()) continue; // the catalogue's header
        names.emplace_back(bytes.substr(offset, length));
    }
    return names;
}

std::string HotlistOf(const std::vector<std::string>& names, int count, Encoding encoding)
{
    std::vector<std::string> usable;
    for (const std::string& name : names) {
        try {
            // Only whether this throws matters; the bytes are dropped, since the hotlist returned
            // is UTF-8.
            encoded::Encode(name, encoding);
            usable.push_back(name);
        } catch (const std::invalid_argument&) {
        }
    }
    // nameAt takes a remainder by usable.size(), so an empty list must leave before it.
    if (usable.empty()) return {};
    // A stride prime to any catalogue's size scatters the names over it.
    const auto nameAt = [&](int i) { return usable[(static_cast<std::size_t>(i) * 7919 + 13) % usable.size()]; };
    std::string hotlist = "Bookmarks\n\n";
    for (int i = 0; i < count; ++i) {
        // Folders pick from index count upward, past the links' own: with 30 links, the folders
        // use 30, 31 and 32.
        if (i % 10 == 0) hotlist += "#FOLDER\n\tNAME=" + nameAt(count + i / 10) + "\n\n";
        hotlist += "#URL\n\tNAME=" + nameAt(i) + "\n\tURL=https://example.com/" + std::to_string(i) + "\n\n";
        // The last folder is closed even when it is short: 25 links give list ends after links 9,
        // 19 and 24.
        if (i % 10 == 9 || i + 1 == count) hotlist += "-\n\n";
    }
    return hotlist;
}

} // namespace real_text
