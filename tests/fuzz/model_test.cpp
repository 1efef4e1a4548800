// The converter against the plain model of the format: random hotlists from
// the format's grammar and the fuzzing seeds must give the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "convert_streams.h"
#include "fuzz_input.h"
#include "hotlist_grammar.h"
#include "hotlist_model.h"
#include "memory_streams.h"
#include "page_text.h"
#include "temp_dir.h"

using page::Folder;
using page::Link;
using page::Page;

namespace {

using namespace std::string_literals;

// A readable account of where two pages part, instead of two huge strings.
std::string FirstDifference(const std::string& actual, const std::string& expected)
{
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    const auto around = [at](const std::string& text) {
        const std::size_t from = at < 40 ? 0 : at - 40;
        return ::testing::PrintToString(text.substr(from, 80));
    };
    return "pages differ at byte " + std::to_string(at) + " (sizes " + std::to_string(actual.size()) + " and " +
           std::to_string(expected.size()) + ")\n  converter: " + around(actual) + "\n  model:     " + around(expected);
}

// Empty when the converter and the model agree on hotlist, handed over in
// blocks of blockSize, else what went wrong.
std::string Disagreement(std::string_view hotlist, std::size_t blockSize = SIZE_MAX)
{
    MemorySource source(hotlist, blockSize);
    MemorySink sink;
    // The model knows the format's bytes, not their encoding.
    const ConvertResult result = ConvertStreams(source, sink, {}, {InputEncoding::How::AsBytes});
    if (result != ConvertResult::Ok) return std::string("conversion failed: ") + ConvertResultMessage(result);
    const std::string expected = ModelPage(hotlist);
    return sink.Bytes() == expected ? std::string() : FirstDifference(sink.Bytes(), expected);
}

// The model is only worth comparing against if it is right on its own.
TEST(HotlistModel, KnownPages)
{
    const struct {
        std::string hotlist;
        std::string page;
    } cases[] = {
        {"", Page("")},
        {"free text\n\n#FOLDER\n\tNAME=News\n#URL\n\tNAME=Example\n\tURL=page1.html\n-\n"
         "#URL\n\tNAME=Top\n\tURL=page2.html",
         Page(Folder("News") + Link("page1.html", "Example") + page::kListEnd + Link("page2.html", "Top"))},
        {"#FOLDER\r\n-\r\n-\r\n", Page(Folder("") + page::kListEnd + page::kListEnd)},
        {"#URLx\n\t\tNAME=no\n NAME=a&<>\"\n-URL=u\r1\n#URL\n", Page(Link("u1", "a&amp;&lt;&gt;&quot;") + Link("u1", "a&amp;&lt;&gt;&quot;"))},
        {"#URL\n\tNAME=cut\0off\n\0-\n\tURL=x\x1A\n-\n"s, Page(Link("x", "cut"))},
        {"#URL\n\tURL=" + std::string(9000, 'v') + "\n", Page(Link(std::string(9000, 'v'), ""))},
    };
    for (const auto& c : cases) EXPECT_EQ(ModelPage(c.hotlist), c.page) << ::testing::PrintToString(c.hotlist);
}

TEST(ModelAgreement, RandomHotlistsFromTheGrammar)
{
    for (std::uint32_t seed : {1u, 2u, 3u, 20240601u}) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 150; ++i) {
            const std::string hotlist = RandomHotlist(rng);
            const std::size_t blockSize = std::uniform_int_distribution<std::size_t>(1, 300)(rng) * (i % 3 == 0 ? 1000 : 1);
            const std::string problem = Disagreement(hotlist, blockSize);
            ASSERT_EQ(problem, "") << "seed " << seed << ", hotlist " << i << ": "
                                   << ::testing::PrintToString(hotlist.substr(0, 2000));
        }
    }
}

TEST(ModelAgreement, FuzzingSeeds)
{
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(VELVANE_FUZZ_CORPUS)) seeds.push_back(entry.path());
    ASSERT_FALSE(seeds.empty());
    for (const auto& seed : seeds) {
        const std::string bytes = ReadFile(seed.string());
        const FuzzCase input = FuzzCaseFrom(bytes);
        EXPECT_EQ(Disagreement(input.hotlist, input.blockSize), "") << seed.filename();
    }
}

} // namespace
