// Hotlists in other encodings than UTF-8 give the page of the same hotlist
// in UTF-8; UTF-8 and ASCII pass unchanged.
#include <gtest/gtest.h>

#include <string>

#include "convert_streams.h"
#include "encoding_guess.h"
#include "hotlists_in_encodings.h"
#include "memory_streams.h"
#include "page_text.h"
#include "text_decoder.h"
#include "utf8_page_sink.h"

using namespace std::string_literals;
using page::Link;
using page::Page;

namespace {

// Converts hotlists held in memory and checks the page together with the report of which encoding
// was chosen and on what grounds. The encoding is either worked out from the bytes, given by name,
// or set aside so that the bytes pass as they are. Expected text is written in UTF-8, and the same
// text in another encoding has to lead to the same page. Other tests call the lookups for locales,
// code pages and labels directly, and the last one feeds Utf8PageSink without the converter.
struct Converted {
    ConvertResult result;
    std::string page;
    EncodingReport report;
};

// The result is returned unchecked, so a test that looks only at the page sees a failed conversion
// just as a differing page. The default block size is larger than any hotlist and so asks for no
// cuts.
Converted Convert(const std::string& hotlist, InputEncoding encoding = {}, std::size_t blockSize = SIZE_MAX)
{
    MemorySource source(hotlist, blockSize);
    MemorySink sink;
    Converted converted;
    converted.result = ConvertStreams(source, sink, {}, encoding, &converted.report);
    converted.page = sink.Bytes();
    return converted;
}

// The third part of InputEncoding, the user's own encoding, is left at its default.
InputEncoding Given(Encoding encoding)
{
    return {InputEncoding::How::Given, encoding};
}

TEST(Encodings, EachLanguageInEachOfItsEncodingsGivesThePageOfItsUtf8)
{
    for (const encoded::Language& language : encoded::Languages()) {
        const std::string hotlist = encoded::HotlistOf(language.names);
        // The page to match comes from the converter itself, so a fault common to both runs would
        // go unseen; the search for the first name below makes sure that the text has arrived at
        // all.
        const Converted utf8 = Convert(hotlist);
        ASSERT_EQ(utf8.result, ConvertResult::Ok);
        ASSERT_NE(utf8.page.find(language.names[0]), std::string::npos) << language.name;
        for (const Encoding encoding : language.encodings) {
            const std::string bytes = encoded::Encode(hotlist, encoding);
            const std::string name = std::string(language.name) + " in " + std::string(EncodingName(encoding));
            const Converted guessed = Convert(bytes);
            EXPECT_EQ(guessed.result, ConvertResult::Ok) << name;
            EXPECT_EQ(guessed.page, utf8.page) << name;
            // Equal pages are not enough: a neighbouring encoding may read the same names alike,
            // so the choice itself is checked too.
            EXPECT_EQ(guessed.report.encoding, encoding) << name;
            EXPECT_EQ(guessed.report.source,
                      IsUtf16(encoding) ? EncodingReport::Source::ByteOrderMark : EncodingReport::Source::Guessed)
                << name;
            // Asked for by name, and cut into small blocks: the same page.
            EXPECT_EQ(Convert(bytes, Given(encoding), 7).page, utf8.page) << name;
        }
    }
}

TEST(Encodings, Utf8AndAsciiPassUnchanged)
{
    const struct {
        const char* what;
        std::string hotlist;
        EncodingReport::Source source;
    } cases[] = {
        {"ASCII", "#URL\n\tNAME=plain\n\tURL=https://example.com/\n", EncodingReport::Source::OnlyAscii},
        {"UTF-8", "#URL\n\tNAME=新聞 Café\n\tURL=https://example.com/ü\n", EncodingReport::Source::Guessed},
        {"UTF-8 with its mark", "\xEF\xBB\xBF#URL\n\tNAME=新聞\n\tURL=x\n", EncodingReport::Source::ByteOrderMark},
        {"a byte above 0x7F only where no page shows it", "#URL\xE9\n\tNAME=n\n\tID=\xFF\n\tURL=u\n",
         EncodingReport::Source::OnlyAscii},
    };
    for (const auto& c : cases) {
        const Converted automatic = Convert(c.hotlist);
        // AsBytes does no decoding, so equal pages mean that the automatic choice changed nothing.
        const Converted bytes = Convert(c.hotlist, {InputEncoding::How::AsBytes});
        EXPECT_EQ(automatic.page, bytes.page) << c.what;
        // Plain ASCII is reported as UTF-8 as well; only the source tells the two apart.
        EXPECT_EQ(automatic.report.encoding, Encoding::Utf8) << c.what;
        EXPECT_EQ(automatic.report.source, c.source) << c.what;
    }
}

TEST(Encodings, WhatNoEncodingTellsApartIsReadAsWindows1252)
{
    // A single é, a ©: every candidate reads something, none better.
    const Converted converted = Convert("#URL\n\tNAME=Caf\xE9 \xA9 2004\n\tURL=https://example.com/\n");
    EXPECT_EQ(converted.report.encoding, Encoding::Windows1252);
    EXPECT_EQ(converted.page, Page(Link("https://example.com/", "Café © 2004")));
}

// One short name that reads well enough in Czech (ţ), Turkish (ş) and
// others: the user's own encoding decides, where it reads it nearly as well.
TEST(Encodings, TheUsersOwnEncodingDecidesWhatTheTextCannot)
{
    // FE is ţ in windows-1250 and ş in windows-1254, so the name reads Liţa or Lişa. The literal
    // is split because the a would otherwise be taken into the hex escape.
    const std::string hotlist = "#URL\n\tNAME=Li\xFE" "a\n\tURL=u\n";
    const struct {
        const char* locale;
        Encoding encoding;
        EncodingReport::Source source;
    } cases[] = {
        {"cs_CZ.UTF-8", Encoding::Windows1250, EncodingReport::Source::Locale},
        {"sr_RS@latin", Encoding::Windows1250, EncodingReport::Source::Locale},
        {"tr_TR.UTF-8", Encoding::Windows1254, EncodingReport::Source::Guessed},
        // Shift_JIS reads it far worse: the text decides.
        {"ja_JP.UTF-8", Encoding::Windows1254, EncodingReport::Source::Guessed},
        {"C", Encoding::Windows1254, EncodingReport::Source::Guessed},
    };
    // With no preference, as for "C", the guess is windows-1254. The Czech locale overturns it, so
    // the source is Locale; the Turkish one agrees with it, so the source stays Guessed.
    for (const auto& c : cases) {
        const Converted converted =
            Convert(hotlist, InputEncoding(InputEncoding::How::Automatic, Encoding::Utf8, EncodingForLocale(c.locale)));
        EXPECT_EQ(converted.report.encoding, c.encoding) << c.locale;
        EXPECT_EQ(converted.report.source, c.source) << c.locale;
    }
    // A long hotlist is not swayed: Czech names stay Czech for a Turkish user.
    const std::string czech = encoded::Encode(
        encoded::HotlistOf({"Česká republika", "Německo", "Spojené státy", "Řecko", "Švýcarsko"}, 30), Encoding::Windows1250);
    // The preference is the same windows-1254 that fits the short name above, but here the text
    // carries enough evidence against it.
    EXPECT_EQ(Convert(czech, InputEncoding(InputEncoding::How::Automatic, Encoding::Utf8, Encoding::Windows1254)).report.encoding,
              Encoding::Windows1250);
}

TEST(Encodings, LocalesAndCodePagesNameTheirLegacyEncoding)
{
    // Language, region and script decide, and the character set after the dot does not:
    // ja_JP.eucJP gives Shift_JIS and ru_UA.KOI8-U windows-1251. Chinese is split by region or
    // script, TW and Hant going to Big5 and CN to GBK. Both _ and - separate the parts. Serbian is
    // windows-1251 here, but the @latin form in the test above is windows-1250.
    const std::pair<const char*, std::optional<Encoding>> locales[] = {
        {"cs_CZ.UTF-8", Encoding::Windows1250}, {"pl-PL", Encoding::Windows1250}, {"tr_TR", Encoding::Windows1254},
        {"ja_JP.eucJP", Encoding::ShiftJis},    {"zh_TW.UTF-8", Encoding::Big5},   {"zh-Hant-HK", Encoding::Big5},
        {"zh_CN.GB18030", Encoding::Gbk},       {"ko", Encoding::EucKr},           {"ru_UA.KOI8-U", Encoding::Windows1251},
        {"sr_RS", Encoding::Windows1251},       {"el_GR", Encoding::Windows1253},  {"he_IL", Encoding::Windows1255},
        {"fa_IR", Encoding::Windows1256},       {"lv_LV", Encoding::Windows1257},  {"vi_VN", Encoding::Windows1258},
        {"th_TH", Encoding::Windows874},        {"en_US.UTF-8", Encoding::Windows1252}, {"de", Encoding::Windows1252},
        {"C", std::nullopt},                    {"C.UTF-8", std::nullopt},         {"POSIX", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [locale, encoding] : locales) EXPECT_EQ(EncodingForLocale(locale), encoding) << locale;
    EXPECT_EQ(EncodingForCodePage(1250), Encoding::Windows1250);
    EXPECT_EQ(EncodingForCodePage(932), Encoding::ShiftJis);
    EXPECT_EQ(EncodingForCodePage(936), Encoding::Gbk);
    EXPECT_EQ(EncodingForCodePage(874), Encoding::Windows874);
    // 65001 is the code page of UTF-8, which is no legacy encoding and so gives no preference.
    EXPECT_EQ(EncodingForCodePage(65001), std::nullopt);
}

TEST(Encodings, BytesNotValidInTheEncodingBecomeReplacementCharacters)
{
    // A sequence that is cut short gives one U+FFFD, not one for each byte: E6 96 becomes a single
    // mark. In the Shift_JIS case 90 41 is a whole character, U+690D, although 41 alone is A; 82
    // 26 is no pair, so 82 is replaced and the & is kept and then escaped.
    const struct {
        const char* what;
        std::string value;
        Encoding encoding;
        std::string name;
    } cases[] = {
        {"UTF-8: a stray byte", "ok \xFF ok", Encoding::Utf8, "ok \uFFFD ok"},
        {"UTF-8: a sequence cut by the line's end", "new \xE6\x96", Encoding::Utf8, "new \uFFFD"},
        {"Shift_JIS: a lead byte before an ASCII one is lost, the ASCII kept", "\x90" "A\x82&", Encoding::ShiftJis,
         "\u690D\uFFFD&amp;"},
        {"EUC-KR: a lead at the end", "\xB0", Encoding::EucKr, "\uFFFD"},
        {"windows-1253: a byte without a character", "\xAA", Encoding::Windows1253, "\uFFFD"},
        {"gb18030: four bytes", "\x81\x30\x81\x30", Encoding::Gb18030, "\u0080"},
    };
    for (const auto& c : cases) {
        // The value stands right before a line feed, so a lead byte at its end must not swallow
        // the line feed and join the URL line to the name.
        const Converted converted = Convert("#URL\n\tNAME=" + c.value + "\n\tURL=u\n", Given(c.encoding));
        EXPECT_EQ(converted.page, Page(Link("u", c.name))) << c.what;
    }
}

TEST(Encodings, TheFormatsOwnBytesKeepTheirMeaning)
{
    // Shift_JIS "表" is 95 5C, with a backslash second; CR is dropped first,
    // NUL ends the text, 0x1A the input, and a field skips its first byte
    // alone, even a lead byte (81 4E would be a character).
    const std::string hotlist = "#URL\n\x81NAME=\x95\r\x5C\x82\xA0\0ignored\n\x82URL=a\x95\x5C\n\x1A#URL\n"s;
    EXPECT_EQ(Convert(hotlist, Given(Encoding::ShiftJis)).page,
              Page(Link("a表", "表あ")));
}

TEST(Encodings, Utf16LinesMeanWhatTheyMeanInBytes)
{
    // A field indented by an ideographic space, CR LF line ends, a NUL that
    // ends a line's text, and U+001A that ends the input.
    const std::string text = "#URL\r\n\u3000NAME=新聞\0x\r\n\tURL=https://example.com/ü\r\n\x1A#URL\r\n"s;
    for (const Encoding encoding : {Encoding::Utf16Le, Encoding::Utf16Be}) {
        // Encode puts the two-byte mark in front, so the second conversion drops it with substr(2)
        // and has to name the encoding. Its blocks of 3 bytes also cut through the 16-bit units.
        const std::string bytes = encoded::Encode(text, encoding);
        EXPECT_EQ(Convert(bytes).page, Page(Link("https://example.com/ü", "新聞"))) << EncodingName(encoding);
        // Without its mark, by name.
        EXPECT_EQ(Convert(bytes.substr(2), Given(encoding), 3).page, Page(Link("https://example.com/ü", "新聞")));
    }
    // An unpaired surrogate and an odd last byte.
    EXPECT_EQ(Convert(std::string("\xFF\xFE#\0U\0R\0L\0\n\0\t\0N\0A\0M\0E\0=\0\x00\xD8x\0\n\0", 30)).page,
              Page(Link("", "\uFFFDx")));
}

TEST(Encodings, LabelsAreThoseOfTheEncodingStandard)
{
    EXPECT_EQ(EncodingForLabel("shift_jis"), Encoding::ShiftJis);
    // Case and surrounding blanks do not count in a label.
    EXPECT_EQ(EncodingForLabel(" SJIS\t"), Encoding::ShiftJis);
    EXPECT_EQ(EncodingForLabel("latin1"), Encoding::Windows1252);
    EXPECT_EQ(EncodingForLabel("ks_c_5601-1987"), Encoding::EucKr);
    EXPECT_EQ(EncodingForLabel("unicodefffe"), Encoding::Utf16Be);
    // The bare label means little-endian; big-endian has to be asked for by a label of its own.
    EXPECT_EQ(EncodingForLabel("utf-16"), Encoding::Utf16Le);
    EXPECT_EQ(EncodingForLabel("klingon"), std::nullopt);
    // A label can be known although its encoding cannot be read, so a caller has to check both.
    EXPECT_FALSE(IsReadable(*EncodingForLabel("iso-2022-jp")));
}

// The page reaches its sink in pieces of any size; a character cut between
// them comes out whole.
TEST(Encodings, ThePageSinkDecodesAcrossWrites)
{
    // The last byte, FF, is not valid UTF-8, and neither are the Shift_JIS names, so this page
    // cannot pass unchanged. The second page is declared to be UTF-8 but has a broken sequence in
    // the middle and a lone lead byte at the end.
    const std::string page = "<A>" + encoded::Encode("新聞 ニュース 天気予報 表", Encoding::ShiftJis) + "</A>\xFF";
    for (const auto& [encoding, bytes] : {std::pair{std::optional<Encoding>{}, page},
                                          std::pair{std::optional<Encoding>{Encoding::Utf8},
                                                    std::string("<A>新聞 \xE6\x96 ü</A>\xE6")}}) {
        std::string whole;
        // Runs from single bytes up to the whole page in one write, so each position in the page
        // is a cut at least once.
        for (std::size_t piece = 1; piece <= bytes.size(); ++piece) {
            MemorySink sink;
            Utf8PageSink utf8(sink, encoding);
            for (std::size_t at = 0; at < bytes.size(); at += piece)
                ASSERT_TRUE(utf8.Write(bytes.data() + at, std::min(piece, bytes.size() - at)));
            // Has to come before the bytes are compared: a lead byte at the end, like the last E6,
            // is known to be incomplete only once no more can follow.
            ASSERT_TRUE(utf8.Finish());
            // The output of single-byte writes is the standard for the other sizes; no expected
            // text is spelled out.
            if (piece == 1) whole = sink.Bytes();
            EXPECT_EQ(sink.Bytes(), whole) << "pieces of " << piece;
            // The valid length must cover the whole output, so no broken byte of the input has
            // come through as it was.
            EXPECT_EQ(ValidUtf8Length(sink.Bytes().data(), sink.Bytes().size()), sink.Bytes().size());
        }
    }
}

} // namespace
