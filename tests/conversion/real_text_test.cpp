// The guess on real translated text that its model was not learnt from:
// country names in each language's legacy encodings, in hotlists of 3, 10,
// 30 and 200 links with ASCII URLs. Each must give the page of its UTF-8
// twin: every one of 30 links or more, unless no byte of the guess's
// sample tells its encoding from the one read, and nearly every one of 10.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "convert_streams.h"
#include "hotlists_in_encodings.h"
#include "memory_streams.h"
#include "real_text.h"
#include "text_decoder.h"
#include "utf8_page_sink.h"

namespace {

std::string PageOf(const std::string& hotlist, EncodingReport* report = nullptr)
{
    MemorySource source(hotlist);
    MemorySink sink;
    EXPECT_EQ(ConvertStreams(source, sink, {}, {}, report), ConvertResult::Ok);
    return sink.Bytes();
}

// Whether two single-byte encodings read the bytes above 0x7F that the
// guess looks at alike: then nothing in them can tell which is meant.
bool GuessCannotTell(const std::string& bytes, Encoding a, Encoding b)
{
    std::size_t seen = 0;
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) < 0x80) continue;
        if (seen++ == Utf8PageSink::kGuessBytes) break;
        char first[8];
        char second[8];
        const std::string_view one(first, static_cast<std::size_t>(TextDecoder(a).Decode(&byte, 1, first) - first));
        if (one != std::string_view(second, static_cast<std::size_t>(TextDecoder(b).Decode(&byte, 1, second) - second)))
            return false;
    }
    return true;
}

TEST(RealText, EachLanguageInEachOfItsEncodingsIsReadRight)
{
    constexpr int kSizes[] = {3, 10, 30, 200};
    struct Tally {
        int right[4] = {};
        int total[4] = {};
    };
    std::map<std::string, Tally> byEncoding;
    Tally all;
    for (const real_text::Language& language : real_text::Languages()) {
        const std::vector<std::string> names = real_text::CountryNames(language.locale);
        ASSERT_GE(names.size(), 100u) << "the country names of " << language.locale << " (Debian's iso-codes)";
        for (const Encoding encoding : language.encodings) {
            Tally& tally = byEncoding[std::string(EncodingName(encoding))];
            for (int size = 0; size < 4; ++size) {
                const std::string hotlist = real_text::HotlistOf(names, kSizes[size], encoding);
                const std::string bytes = encoded::Encode(hotlist, encoding);
                EncodingReport report;
                const bool right = PageOf(bytes, &report) == PageOf(hotlist);
                tally.right[size] += right;
                tally.total[size] += 1;
                all.right[size] += right;
                all.total[size] += 1;
                if (kSizes[size] >= 30) {
                    // Greek in ISO-8859-7 and windows-1253 differ in one
                    // letter only (capital alpha with tonos).
                    EXPECT_TRUE(right || GuessCannotTell(bytes, encoding, report.encoding)) << language.locale << " in " << EncodingName(encoding) << ", " << kSizes[size]
                                       << " links: read as " << EncodingName(report.encoding);
                } else if (!right) {
                    std::printf("wrong: %s in %s, %d links, read as %s\n", language.locale,
                                std::string(EncodingName(encoding)).c_str(), kSizes[size],
                                std::string(EncodingName(report.encoding)).c_str());
                }
            }
        }
    }
    std::printf("%-14s %9s %9s %9s %9s\n", "read right", "3 links", "10 links", "30 links", "200 links");
    const auto row = [](const std::string& name, const Tally& tally) {
        std::printf("%-14s", name.c_str());
        for (int size = 0; size < 4; ++size) std::printf(" %5d/%-3d", tally.right[size], tally.total[size]);
        std::printf("\n");
    };
    for (const auto& [name, tally] : byEncoding) row(name, tally);
    row("all", all);
    EXPECT_GE(all.right[1] * 100, all.total[1] * 95) << "hotlists of 10 links read right";
}

} // namespace
