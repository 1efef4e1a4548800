#include "encoding_guess.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "encoding_indexes.h"
#include "text_decoder.h"

namespace {

// The languages that a candidate's text is likely in.
enum class Family { Unicode, Japanese, SimplifiedChinese, TraditionalChinese, Korean, Cyrillic, Greek, Western };

struct Candidate {
    Encoding encoding;
    Family family;
};

// In the order that ties are settled, windows-1252 last (see GuessEncoding).
constexpr Candidate kCandidates[] = {
    {Encoding::Utf8, Family::Unicode},
    {Encoding::ShiftJis, Family::Japanese},
    {Encoding::EucJp, Family::Japanese},
    {Encoding::Gbk, Family::SimplifiedChinese},
    {Encoding::Big5, Family::TraditionalChinese},
    {Encoding::EucKr, Family::Korean},
    {Encoding::Windows1251, Family::Cyrillic},
    {Encoding::Windows1253, Family::Greek},
    {Encoding::Windows1252, Family::Western},
};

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

bool IsLatinLetter(char32_t c)
{
    return (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) || c == 0x152 || c == 0x153 || c == 0x160 ||
           c == 0x161 || c == 0x178 || c == 0x17D || c == 0x17E || c == 0x192;
}

bool IsCyrillic(char32_t c)
{
    return c >= 0x400 && c <= 0x4FF;
}

bool IsGreek(char32_t c)
{
    return c >= 0x370 && c <= 0x3FF;
}

bool IsLetterAbove7F(char32_t c)
{
    return IsLatinLetter(c) || IsCyrillic(c) || IsGreek(c);
}

// Upper and lower case, for the alphabets where a capital inside a word
// gives a misreading away.
bool IsUpper(char32_t c)
{
    return (c >= 0x400 && c <= 0x42F) || (c >= 0x386 && c <= 0x3AB);
}

bool IsLower(char32_t c)
{
    return (c >= 0x430 && c <= 0x45F) || (c >= 0x3AC && c <= 0x3CE);
}

constexpr char32_t kError = 0xFFFD;

// What a candidate read: its characters, with runs of ASCII cut to their
// first and last, which are all that a neighbour looks at.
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

int Utf8Length(char32_t c)
{
    return c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// How likely one character above 0x7F is in text of family, in about the
// bytes it stands for; prev and next are its neighbours.
int CharacterScore(Family family, char32_t c, char32_t prev, char32_t next)
{
    if (c == kError) return -3;
    if (c >= 0x80 && c <= 0x9F) return -2; // C1 controls
    const CommonCharacters& common = Common();
    switch (family) {
    case Family::Unicode:
        return Utf8Length(c);
    case Family::Japanese:
    case Family::SimplifiedChinese:
    case Family::TraditionalChinese:
    case Family::Korean: {
        const bool kana = c >= 0x3041 && c <= 0x30FF;
        const bool hangul = c >= 0xAC00 && c <= 0xD7A3;
        const bool ideograph = (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
        if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF5E)) return 1; // CJK punctuation, full width
        if (c >= 0xFF61 && c <= 0xFF9F) return 0;                                    // half-width katakana
        if (family == Family::Japanese) {
            if (kana) return 2;
            if (ideograph) return common.japanese.test(c) ? 2 : 0;
            return -2;
        }
        if (family == Family::Korean) {
            if (hangul) return common.korean.test(c) ? 2 + common.frequentKorean.test(c) : 0;
            if (ideograph) return 0;
            return -2;
        }
        if (ideograph) {
            if (family == Family::SimplifiedChinese) return common.simplified.test(c) ? 2 + common.frequentSimplified.test(c) : 0;
            return common.traditional.test(c) ? 2 + common.frequentTraditional.test(c) : 0;
        }
        return -2;
    }
    case Family::Western:
        if (!IsLatinLetter(c)) return 0;
        // Western words hold a letter above 0x7F here and there, seldom three in a row.
        return IsLetterAbove7F(prev) && IsLetterAbove7F(next) ? -1 : 1;
    case Family::Cyrillic:
    case Family::Greek: {
        const bool own = family == Family::Cyrillic ? IsCyrillic(c) : IsGreek(c);
        if (!own) return IsLetterAbove7F(c) ? -1 : 0;
        // Words in these alphabets hold no ASCII letter, no capital after a
        // small letter, and no final sigma before another letter.
        if (IsAsciiLetter(prev) || IsAsciiLetter(next)) return -1;
        if (IsUpper(c) && IsLower(prev)) return -1;
        if (c == 0x3C2 && IsGreek(next)) return -1;
        return 1;
    }
    }
    return 0;
}

int Score(const Candidate& candidate, std::string_view held, bool complete)
{
    TextDecoder decoder(candidate.encoding);
    Reading reading;
    reading.characters.reserve(held.size() + 1);
    const auto* const begin = reinterpret_cast<const unsigned char*>(held.data());
    decoder.Run(begin, begin + held.size(), reading);
    if (complete) decoder.RunFinish(reading);
    const std::vector<char32_t>& text = reading.characters;
    int score = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] < 0x80) continue;
        const char32_t prev = i > 0 ? text[i - 1] : U' ';
        const char32_t next = i + 1 < text.size() ? text[i + 1] : U' ';
        score += CharacterScore(candidate.family, text[i], prev, next);
    }
    return score;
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

Encoding GuessEncoding(std::string_view held, bool complete)
{
    if (IsUtf8(held, complete)) return Encoding::Utf8;
    constexpr std::size_t kFallback = std::size(kCandidates) - 1;
    std::array<int, std::size(kCandidates)> scores{};
    for (std::size_t i = 0; i < scores.size(); ++i) scores[i] = Score(kCandidates[i], held, complete);
    std::size_t best = kFallback;
    for (std::size_t i = 0; i < kFallback; ++i)
        if (scores[i] > scores[best]) best = i;
    return kCandidates[best].encoding;
}
