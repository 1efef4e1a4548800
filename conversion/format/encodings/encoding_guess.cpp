#include "encoding_guess.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "encoding_indexes.h"
#include "encoding_model.h"
#include "text_decoder.h"

namespace {

// Costs are in quarter bits: how unlikely a reading is, -log2 of its
// probability, as the model counts it.
constexpr int kBit = 4;
// A byte or sequence that the encoding gives no character for, or a C1
// control: text does not hold them.
constexpr int kNoCharacterCost = 32 * kBit;
// The costs of the readings that the user's own encoding, or windows-1252,
// may fall behind the cheapest by and still be taken.
constexpr int kPlausible = 4 * kBit;
// A small letter followed by a capital in the same word.
constexpr int kCaseCost = 8 * kBit;
// A CJK character next to an ASCII letter, as a misreading of Latin text
// puts it ("Ju駐a"), not as CJK text has it.
constexpr int kCjkBesideLetterCost = 8 * kBit;

using CharacterSet = std::bitset<0x10000>;

// The characters that the common part of each CJK character set holds: the
// first level of kanji in JIS X 0208, of hanzi in GB 2312 and in Big5, and
// the hangul of KS X 1001. Text in those languages is made mostly of these;
// the same bytes read in another of these encodings mostly are not.
struct CommonCharacters {
    CharacterSet japanese;
    CharacterSet simplified;
    CharacterSet traditional;
    CharacterSet korean;
    // A few dozen of each language's most frequent characters, which break
    // the ties that the sets above leave (hangul in KS X 1001 and hanzi in
    // GB 2312 sit at the same bytes).
    CharacterSet frequentSimplified;
    CharacterSet frequentTraditional;
    CharacterSet frequentKorean;
};

void AddUtf8(CharacterSet& set, std::string_view text)
{
    std::vector<char32_t> points;
    struct Collect {
        std::vector<char32_t>& points;
        void Ascii(const unsigned char*, std::size_t) {}
        void Character(char32_t point) { points.push_back(point); }
        void Error() {}
    } collect{points};
    TextDecoder decoder(Encoding::Utf8);
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    decoder.Run(begin, begin + text.size(), collect);
    for (const char32_t point : points)
        if (point < 0x10000) set.set(point);
}

const CommonCharacters& Common()
{
    static const std::unique_ptr<CommonCharacters> common = [] {
        using namespace encoding_index;
        auto sets = std::make_unique<CommonCharacters>();
        const auto add = [](CharacterSet& set, char32_t point) {
            if (point != 0 && point < 0x10000) set.set(point);
        };
        for (unsigned pointer = 15 * 94; pointer < 47 * 94; ++pointer) add(sets->japanese, kJis0208[pointer]);
        for (unsigned lead = 0xB0; lead <= 0xD7; ++lead)
            for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) add(sets->simplified, kGb18030[(lead - 0x81) * 190 + trail - 0x41]);
        for (unsigned pointer = (0xA4 - 0x81) * 157; pointer <= (0xC6 - 0x81) * 157 + 0x3E; ++pointer)
            add(sets->traditional, kBig5[pointer]);
        for (unsigned lead = 0xB0; lead <= 0xC8; ++lead)
            for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) add(sets->korean, kEucKr[(lead - 0x81) * 190 + trail - 0x41]);
        AddUtf8(sets->frequentSimplified,
                "的一是不了在人有我他这个们中来上大为和国地到以说时要就出会可也你对生能而子那得于着下自之年过发后作里"
                "用道行所然家种事成方多经么去法学如都同现当没动面起看定天分还进好小部其些主样理心她本前开但因只从想实"
                "新闻网站电视频搜索资讯购物游戏音乐图片");
        AddUtf8(sets->frequentTraditional,
                "的一是不了在人有我他這個們中來上大為和國地到以說時要就出會可也你對生能而子那得於著下自之年過發後作裡"
                "用道行所然家種事成方多經麼去法學如都同現當沒動面起看定天分還進好小部其些主樣理心她本前開但因只從想實"
                "新聞網站電視頻搜尋資訊購物遊戲音樂圖片");
        AddUtf8(sets->frequentKorean,
                "이다는의에하고을가를지기한로서사으도리자어아대인나시니수그들과정보일스상해게여주부전장제적요만있것할국"
                "우내신화동구세라면성문공위연생관소경결방행중원개법입유선교회민무물실치안바마오뉴검색쇼핑음악게임사진");
        return sets;
    }();
    return *common;
}


bool IsAsciiLetter(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr char32_t kError = 0xFFFD;

// What a multi-byte candidate read: its characters, with runs of ASCII cut
// to their first and last, which are all that a neighbour looks at.
struct Reading {
    std::vector<char32_t> characters;
    void Ascii(const unsigned char* p, std::size_t count)
    {
        characters.push_back(p[0]);
        if (count > 1) characters.push_back(p[count - 1]);
    }
    void Character(char32_t point) { characters.push_back(point); }
    void Error() { characters.push_back(kError); }
};

enum class Family { Unicode, Japanese, SimplifiedChinese, TraditionalChinese, Korean };

bool IsCjk(char32_t c)
{
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xFF01 && c <= 0xFF9F);
}

// How unlikely one character above 0x7F is in text of family.
int CharacterCost(Family family, char32_t c)
{
    if (c == kError || (c >= 0x80 && c <= 0x9F)) return kNoCharacterCost;
    if (family == Family::Unicode) return (c < 0x800 ? 6 : c < 0x10000 ? 8 : 10) * kBit;
    const CommonCharacters& common = Common();
    const bool kana = c >= 0x3041 && c <= 0x30FF;
    const bool hangul = c >= 0xAC00 && c <= 0xD7A3;
    const bool ideograph = (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF5E)) return 10 * kBit; // punctuation, full width
    if (c >= 0xFF61 && c <= 0xFF9F) return 15 * kBit;                                    // half-width katakana
    constexpr int kRare = 15 * kBit;
    constexpr int kForeign = 20 * kBit;
    switch (family) {
    case Family::Japanese:
        if (kana) return 7 * kBit;
        if (ideograph) return common.japanese.test(c) ? 10 * kBit : kRare;
        return kForeign;
    case Family::Korean:
        if (hangul) return common.korean.test(c) ? (common.frequentKorean.test(c) ? 7 : 9) * kBit : kRare;
        if (ideograph) return kRare;
        return kForeign;
    case Family::SimplifiedChinese:
        if (ideograph) return common.simplified.test(c) ? (common.frequentSimplified.test(c) ? 7 : 10) * kBit : kRare;
        return kForeign;
    case Family::TraditionalChinese:
        if (ideograph) return common.traditional.test(c) ? (common.frequentTraditional.test(c) ? 7 : 10) * kBit : kRare;
        return kForeign;
    case Family::Unicode: break;
    }
    return kForeign;
}

int MultiByteCost(Encoding encoding, Family family, std::string_view held, bool complete)
{
    TextDecoder decoder(encoding);
    Reading reading;
    reading.characters.reserve(held.size() + 1);
    const auto* const begin = reinterpret_cast<const unsigned char*>(held.data());
    decoder.Run(begin, begin + held.size(), reading);
    if (complete) decoder.RunFinish(reading);
    const std::vector<char32_t>& text = reading.characters;
    int cost = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c < 0x80) continue;
        cost += CharacterCost(family, c);
        if (family != Family::Unicode && IsCjk(c)) {
            if (i > 0 && IsAsciiLetter(text[i - 1])) cost += kCjkBesideLetterCost;
            if (i + 1 < text.size() && IsAsciiLetter(text[i + 1])) cost += kCjkBesideLetterCost;
        }
    }
    return cost;
}

// Each byte above 0x7F that the guess looks at, with its neighbours, which
// the single-byte encodings read one byte each.
struct Neighbours {
    unsigned char before;
    unsigned char byte;
    unsigned char after;
};

// What one language in one single-byte encoding makes of the bytes: the
// cost of each pair of neighbours that a byte above 0x7F is in, and of
// capitals after small letters.
int PairingCost(const encoding_model::Pairing& pairing, const std::vector<Neighbours>& bytes)
{
    using namespace encoding_model;
    const Language& language = kLanguages[pairing.language];
    const auto entry = [&](unsigned char byte) { return byte < 0x80 ? language.ascii[byte] : pairing.high[byte - 0x80]; };
    const auto pair = [&](std::uint8_t a, std::uint8_t b) {
        const int cost = language.costs[(a & kClassMask) * language.classes + (b & kClassMask)];
        return (a & kLower) && (b & kUpper) ? cost + kCaseCost : cost;
    };
    int cost = 0;
    for (const Neighbours& at : bytes) {
        const std::uint8_t current = entry(at.byte);
        if (current == kNoCharacter) {
            cost += kNoCharacterCost;
            continue;
        }
        const std::uint8_t before = entry(at.before);
        // A byte without a character was costed on its own.
        cost += pair(before == kNoCharacter ? std::uint8_t{kBoundary} : before, current);
        // A pair of two bytes above 0x7F is costed with the second.
        if (at.after < 0x80) cost += pair(current, entry(at.after));
    }
    return cost;
}

struct Candidate {
    Encoding encoding;
    int cost;
};

// The order that equal costs are settled in: the most used first.
constexpr Encoding kOrder[] = {
    Encoding::Utf8,        Encoding::Windows1252, Encoding::ShiftJis,    Encoding::EucJp,      Encoding::Gbk,
    Encoding::Big5,        Encoding::EucKr,       Encoding::Windows1250, Encoding::Windows1251, Encoding::Windows1253,
    Encoding::Windows1254, Encoding::Windows1255, Encoding::Windows1256, Encoding::Windows1257, Encoding::Windows1258,
    Encoding::Windows874,  Encoding::Iso8859_15,  Encoding::Iso8859_2,   Encoding::Koi8R,       Encoding::Koi8U,
    Encoding::Iso8859_5,   Encoding::Ibm866,      Encoding::XMacCyrillic, Encoding::Iso8859_7,  Encoding::Iso8859_8,
    Encoding::Iso8859_6,   Encoding::Iso8859_13,  Encoding::Iso8859_4,   Encoding::Iso8859_10,  Encoding::Iso8859_14,
    Encoding::Iso8859_16,  Encoding::Iso8859_3,   Encoding::Macintosh,
};

// What an encoding costs before any byte: the few hotlists ever saved in
// these cost more than the rest to believe, so that a name or two does not
// tip the guess to them.
int PriorCost(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Iso8859_3:
    case Encoding::Iso8859_4:
    case Encoding::Iso8859_10:
    case Encoding::Iso8859_14:
    case Encoding::Iso8859_16:
    case Encoding::Macintosh:
    case Encoding::XMacCyrillic:
    case Encoding::Ibm866: return 3 * kBit;
    default: return 0;
    }
}

bool IsSingleByte(Encoding encoding)
{
    return encoding >= Encoding::Ibm866 && encoding <= Encoding::XMacCyrillic;
}

// Whether two candidates read the bytes above 0x7F present alike, so that
// choosing between them changes nothing.
bool ReadAlike(Encoding a, Encoding b, const std::bitset<128>& present)
{
    if (a == b) return true;
    if (!IsSingleByte(a) || !IsSingleByte(b)) return false;
    const char16_t* const first = encoding_index::kSingleByte[static_cast<int>(a) - static_cast<int>(Encoding::Ibm866)];
    const char16_t* const second = encoding_index::kSingleByte[static_cast<int>(b) - static_cast<int>(Encoding::Ibm866)];
    for (std::size_t i = 0; i < present.size(); ++i)
        if (present.test(i) && first[i] != second[i]) return false;
    return true;
}

bool IsUtf8(std::string_view held, bool complete)
{
    const std::size_t valid = ValidUtf8Length(held.data(), held.size());
    if (valid == held.size()) return true;
    if (complete || held.size() - valid >= 4) return false;
    // A character cut by the end of what is held.
    struct Errors {
        bool any = false;
        void Ascii(const unsigned char*, std::size_t) {}
        void Character(char32_t) {}
        void Error() { any = true; }
    } errors;
    TextDecoder decoder(Encoding::Utf8);
    const auto* const rest = reinterpret_cast<const unsigned char*>(held.data()) + valid;
    decoder.Run(rest, reinterpret_cast<const unsigned char*>(held.data()) + held.size(), errors);
    return !errors.any;
}

} // namespace

EncodingGuess GuessEncoding(std::string_view held, bool complete, std::optional<Encoding> localeEncoding, char before)
{
    if (IsUtf8(held, complete)) return {Encoding::Utf8, false};

    std::vector<Neighbours> bytes;
    std::bitset<128> present;
    const auto* const text = reinterpret_cast<const unsigned char*>(held.data());
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (text[i] < 0x80) continue;
        bytes.push_back({i > 0 ? text[i - 1] : static_cast<unsigned char>(before), text[i],
                         i + 1 < held.size() ? text[i + 1] : static_cast<unsigned char>(' ')});
        present.set(text[i] - 0x80);
    }

    std::vector<Candidate> candidates;
    for (const Encoding encoding : kOrder) {
        int cost = 0;
        switch (encoding) {
        case Encoding::Utf8: cost = MultiByteCost(encoding, Family::Unicode, held, complete); break;
        case Encoding::ShiftJis:
        case Encoding::EucJp: cost = MultiByteCost(encoding, Family::Japanese, held, complete); break;
        case Encoding::Gbk: cost = MultiByteCost(encoding, Family::SimplifiedChinese, held, complete); break;
        case Encoding::Big5: cost = MultiByteCost(encoding, Family::TraditionalChinese, held, complete); break;
        case Encoding::EucKr: cost = MultiByteCost(encoding, Family::Korean, held, complete); break;
        default: {
            // The language it serves that reads the bytes best.
            cost = INT_MAX / 2;
            for (const encoding_model::Pairing& pairing : encoding_model::kPairings)
                if (pairing.encoding == encoding) cost = std::min(cost, PairingCost(pairing, bytes));
            break;
        }
        }
        candidates.push_back({encoding, cost + PriorCost(encoding)});
    }
    const Candidate* best = &candidates.front();
    for (const Candidate& candidate : candidates)
        if (candidate.cost < best->cost) best = &candidate;

    // Where the text cannot tell, the user's own encoding, then windows-1252.
    for (const std::optional<Encoding> fallback : {localeEncoding, std::optional<Encoding>(Encoding::Windows1252)}) {
        if (!fallback) continue;
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const Candidate& candidate) { return candidate.encoding == *fallback; });
        if (found == candidates.end() || found->cost > best->cost + kPlausible) continue;
        const bool alike = ReadAlike(found->encoding, best->encoding, present);
        return {found->encoding, !alike && fallback == localeEncoding};
    }
    return {best->encoding, false};
}

std::optional<Encoding> EncodingForLocale(std::string_view locale)
{
    // "ll_RR.codeset@modifier" or "ll-Script-RR": the language, region and
    // script or modifier, in lower case.
    std::string lower(locale);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string_view text = lower;
    const std::string_view modifier = text.find('@') == std::string_view::npos ? std::string_view() : text.substr(text.find('@') + 1);
    const std::string_view name = text.substr(0, std::min(text.find('.'), text.find('@')));
    const std::string_view language = name.substr(0, name.find_first_of("_-"));
    const std::string_view rest = language.size() == name.size() ? std::string_view() : name.substr(language.size() + 1);
    if (language.size() < 2 || language.size() > 3 || language == "c" || !std::all_of(language.begin(), language.end(), [](char c) {
            return c >= 'a' && c <= 'z';
        }))
        return std::nullopt;
    const auto any = [&](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), language) != names.end();
    };
    if (language == "ja") return Encoding::ShiftJis;
    if (language == "ko") return Encoding::EucKr;
    if (language == "zh") {
        const bool traditional = rest.find("hant") != std::string_view::npos || rest.find("tw") != std::string_view::npos ||
                                 rest.find("hk") != std::string_view::npos || rest.find("mo") != std::string_view::npos;
        return traditional ? Encoding::Big5 : Encoding::Gbk;
    }
    if (language == "sr" || language == "bs")
        return modifier == "latin" || rest.find("latn") != std::string_view::npos || language == "bs" ? Encoding::Windows1250
                                                                                                        : Encoding::Windows1251;
    if (any({"ru", "uk", "be", "bg", "mk", "kk", "ky", "tg", "mn", "tt", "ba", "cv"})) return Encoding::Windows1251;
    if (any({"cs", "sk", "pl", "sl", "hr", "hu", "ro", "hsb", "dsb"})) return Encoding::Windows1250;
    if (language == "el") return Encoding::Windows1253;
    if (any({"tr", "az", "ku"})) return Encoding::Windows1254;
    if (any({"he", "iw", "yi"})) return Encoding::Windows1255;
    if (any({"ar", "fa", "ur", "ps", "ckb", "sd", "ug"})) return Encoding::Windows1256;
    if (any({"lt", "lv", "et", "ltg", "sgs"})) return Encoding::Windows1257;
    if (language == "vi") return Encoding::Windows1258;
    if (language == "th") return Encoding::Windows874;
    return Encoding::Windows1252;
}

std::optional<Encoding> EncodingForCodePage(unsigned codePage)
{
    switch (codePage) {
    case 874: return Encoding::Windows874;
    case 932: return Encoding::ShiftJis;
    case 936: return Encoding::Gbk;
    case 949: return Encoding::EucKr;
    case 950: return Encoding::Big5;
    case 1250: return Encoding::Windows1250;
    case 1251: return Encoding::Windows1251;
    case 1252: return Encoding::Windows1252;
    case 1253: return Encoding::Windows1253;
    case 1254: return Encoding::Windows1254;
    case 1255: return Encoding::Windows1255;
    case 1256: return Encoding::Windows1256;
    case 1257: return Encoding::Windows1257;
    case 1258: return Encoding::Windows1258;
    default: return std::nullopt;
    }
}
