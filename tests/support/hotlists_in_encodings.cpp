/*
 * Makes hotlists in many languages and turns their UTF-8 text into other encodings, using the
 * decoder backwards. HotlistOf builds UTF-8 text from one row of names. Encode splits such text
 * into code points and writes UTF-16 units by arithmetic; for the other encodings it looks each
 * character up in a table that Characters fills by decoding candidate byte sequences. The tables
 * are kept between calls, so an encoding pays for its table once.
 */
#include "hotlists_in_encodings.h"

#include <map>
#include <stdexcept>

#include "text_decoder.h"

namespace encoded {

const std::vector<Language>& Languages()
{
    static const std::vector<Language> languages = {
        {"Japanese",
         {Encoding::ShiftJis, Encoding::EucJp},
         {"新聞 天気 検索", "ニュースと天気予報", "東京の地図", "日本語の辞書", "料理のレシピ", "映画の感想",
          "旅行のブログ", "音楽を聴く", "写真の共有", "買い物リスト"}},
        {"Simplified Chinese",
         {Encoding::Gbk},
         {"新闻 天气 搜索", "中国的地图", "在线购物", "音乐和电影", "学习中文", "今天的新闻", "我们的网站",
          "体育新闻", "手机游戏", "大学图书馆"}},
        {"Traditional Chinese",
         {Encoding::Big5},
         {"新聞 天氣 搜尋", "台灣的地圖", "線上購物", "音樂和電影", "學習中文", "今天的新聞", "我們的網站",
          "體育新聞", "手機遊戲", "大學圖書館"}},
        {"Korean",
         {Encoding::EucKr},
         {"뉴스 날씨 검색", "한국의 지도", "온라인 쇼핑", "음악과 영화", "한국어 공부", "오늘의 뉴스",
          "우리의 웹사이트", "스포츠 뉴스", "모바일 게임", "대학교 도서관"}},
        {"Russian",
         {Encoding::Windows1251},
         {"Новости и погода", "Карта города", "Интернет магазин", "Музыка и кино", "Учебник русского языка",
          "Сегодняшние новости", "Наш сайт", "Спортивные новости", "Мобильные игры", "Библиотека университета"}},
        {"Greek",
         {Encoding::Windows1253},
         {"Ειδήσεις και καιρός", "Χάρτης της πόλης", "Ηλεκτρονικό κατάστημα", "Μουσική και ταινίες",
          "Μάθημα ελληνικών", "Σημερινές ειδήσεις", "Η ιστοσελίδα μας", "Αθλητικά νέα", "Παιχνίδια για κινητά",
          "Βιβλιοθήκη του πανεπιστημίου"}},
        {"Western",
         {Encoding::Windows1252},
         {"Café et crème brûlée", "Grüße aus München", "Señor Niño en España", "Smörgåsbord på svenska",
          "Ação e coração", "Théâtre à Paris", "Straße und Brücke", "Jalapeño picante", "Øl og brød", "Über uns"}},
        {"Mixed",
         {Encoding::Utf16Le, Encoding::Utf16Be},
         {"新聞 天気 検索", "Новости и погода", "Café & crème", "뉴스 날씨 검색", "Ειδήσεις", "音乐和电影",
          "emoji 🔖 mark", "<b>bold</b>", "\"quoted\"", "plain"}},
    };
    return languages;
}

std::string HotlistOf(const std::vector<std::string>& names, int count)
{
    std::string hotlist = "Bookmarks in many languages\n\n";
    for (int i = 0; i < count; ++i) {
        // With ten names, links 0 to 9 sit in a folder named by names[0] and links 10 to 19 in one
        // named by names[1]. The remainder needs names to hold at least one entry.
        if (i % 10 == 0) hotlist += "#FOLDER\n\tNAME=" + names[(i / 10) % names.size()] + "\n\n";
        hotlist += "#URL\n\tNAME=" + names[i % names.size()] + " " + std::to_string(i) +
                   "\n\tURL=https://example.com/" + std::to_string(i) + "?q=" + names[i % names.size()] + "\n\n";
        if (i % 10 == 9) hotlist += "-\n\n";
    }
    return hotlist;
}

namespace {

std::u32string CodePoints(std::string_view utf8)
{
    std::u32string points;
    struct Collect {
        std::u32string& points;
        void Ascii(const unsigned char* p, std::size_t count) { points.append(p, p + count); }
        void Character(char32_t point) { points.push_back(point); }
        void Error() { throw std::invalid_argument("not UTF-8"); }
    } collect{points};
    TextDecoder decoder(Encoding::Utf8);
    const auto* const begin = reinterpret_cast<const unsigned char*>(utf8.data());
    decoder.Run(begin, begin + utf8.size(), collect);
    return points;
}

// Every character of a legacy encoding, by the bytes that decode to it.
std::map<char32_t, std::string> Characters(Encoding encoding)
{
    std::map<char32_t, std::string> characters;
    const auto tryBytes = [&](std::string bytes) {
        // A fresh decoder for each try, so that a lead byte left over from the last one can't join
        // this one.
        TextDecoder decoder(encoding);
        std::u32string points;
        bool error = false;
        struct Collect {
            std::u32string& points;
            bool& error;
            void Ascii(const unsigned char* p, std::size_t count) { points.append(p, p + count); }
            void Character(char32_t point) { points.push_back(point); }
            void Error() { error = true; }
        } collect{points, error};
        const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
        decoder.Run(begin, begin + bytes.size(), collect);
        // Keeps only bytes that make up exactly one character: a lone lead byte ends inside a
        // character, and a pair of two single-byte characters gives two points.
        if (!decoder.AtBoundary() || error || points.size() != 1) return;
        // emplace leaves a character that is already there alone, so the first sequence tried
        // wins: a single byte before pairs with the same first byte, and lower first bytes before
        // higher.
        characters.emplace(points[0], bytes);
    };
    // Bytes below 0x80 are left to Encode, and sequences of three bytes are not tried, so a
    // character that has only such a form counts as one the encoding lacks.
    for (int first = 0x80; first <= 0xFF; ++first) {
        tryBytes(std::string(1, static_cast<char>(first)));
        for (int second = 0x40; second <= 0xFE; ++second)
            tryBytes(std::string{static_cast<char>(first), static_cast<char>(second)});
    }
    return characters;
}

} // namespace

std::string Encode(std::string_view text, Encoding encoding)
{
    const std::u32string points = CodePoints(text);
    std::string bytes;
    if (IsUtf16(encoding)) {
        const bool big = encoding == Encoding::Utf16Be;
        const auto unit = [&](char32_t u) {
            const char high = static_cast<char>(u >> 8);
            const char low = static_cast<char>(u & 0xFF);
            bytes += big ? high : low;
            bytes += big ? low : high;
        };
        // The mark goes through unit() like the text, so it comes out as FF FE or FE FF to match
        // the byte order.
        unit(0xFEFF);
        for (const char32_t point : points) {
            if (point < 0x10000) {
                unit(point);
            } else {
                // U+1F516 less 0x10000 is 0xF516: its upper bits 0x3D give 0xD83D and its low ten
                // bits 0x116 give 0xDD16.
                unit(0xD800 + ((point - 0x10000) >> 10));
                unit(0xDC00 + ((point - 0x10000) & 0x3FF));
            }
        }
        return bytes;
    }
    static std::map<Encoding, std::map<char32_t, std::string>> tables;
    auto found = tables.find(encoding);
    if (found == tables.end()) found = tables.emplace(encoding, Characters(encoding)).first;
    for (const char32_t point : points) {
        // ASCII is copied as it is, since the table starts at first byte 0x80.
        if (point < 0x80) {
            bytes += static_cast<char>(point);
            continue;
        }
        const auto character = found->second.find(point);
        // real_text::HotlistOf counts on this exception type to drop the names it can't use.
        if (character == found->second.end()) throw std::invalid_argument("a character the encoding lacks");
        bytes += character->second;
    }
    return bytes;
}

} // namespace encoded
