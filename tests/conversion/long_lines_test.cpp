// Lines are never split: a line of any length is one line, classified by its
// start, and a field keeps its whole value.
#include <gtest/gtest.h>

#include <string>

#include "convert_hotlist.h"
#include "page_text.h"
#include "temp_dir.h"

using page::Link;

namespace {

std::string Convert(const std::string& hotlist)
{
    TempDir dir;
    WriteFile(dir.File("in"), hotlist);
    EXPECT_EQ(ConvertHotlist(dir.File("in"), dir.File("out")), ConvertResult::Ok);
    return ReadFile(dir.File("out"));
}

// A URL field line of exactly `length` bytes before its line feed.
std::string UrlLine(std::size_t length, char fill = 'a')
{
    return "\tURL=" + std::string(length - 5, fill);
}

// Lengths about 4 KiB, where a reader with a line buffer of that size would
// cut a line in two, and twice past it.
TEST(LongLines, AroundFourKibibytes)
{
    for (std::size_t length : {4093u, 4094u, 4095u, 8200u}) {
        const std::string line = UrlLine(length);
        const std::string value = line.substr(5);
        EXPECT_EQ(Convert("#URL\n" + line + "\n#URL\n"), page::Page(Link(value, "") + Link(value, ""))) << length;
        EXPECT_EQ(Convert("#URL\n" + line), page::Page(Link(value, ""))) << length << " without line feed";
    }
}

TEST(LongLines, HugeValuesAreKeptWhole)
{
    const std::string url(10000, 'u');
    const std::string name = std::string(300000, 'n') + "&";
    EXPECT_EQ(Convert("#URL\r\n\tURL=" + url + "\r\n\tNAME=" + name + "\r\n"),
              page::Page(Link(url, std::string(300000, 'n') + "&amp;")));
}

TEST(LongLines, TheTailOfALongLineIsNotALineOfItsOwn)
{
    // Cut into pieces, these tails would read as a folder end and a record start.
    const std::string text(4094, 'x');
    const std::string hotlist = "#URL\n\tNAME=n\n" + text + "-\n" + text + "#FOLDER\n" + "\tURL=" +
                                std::string(4089, 'v') + "#URL\n";
    EXPECT_EQ(Convert(hotlist), page::Page(Link(std::string(4089, 'v') + "#URL", "n")));
}

TEST(LongLines, CrNulAndEndMarkDeepInALongValue)
{
    const std::string body(5000, 'b');
    EXPECT_EQ(Convert("#URL\n\tURL=" + body + "\r" + body + "\n"), page::Page(Link(body + body, "")));
    EXPECT_EQ(Convert("#URL\n\tURL=" + body + std::string(1, '\0') + "tail\n#URL\n"),
              page::Page(Link(body, "") + Link(body, "")));
    EXPECT_EQ(Convert("#URL\n\tURL=" + body + "\x1A" + "tail\n#URL\n"), page::Page(Link(body, "")));
}

} // namespace

namespace {

TEST(LongLines, RecordsAcrossReadBoundaries)
{
    // Whatever block size the file is read in, a line that straddles two
    // blocks means what it means whole. Slide a record over powers of two.
    const std::string record = std::string("#URL\r\n\t\rNAME=n\r\n\tURL=u") + std::string(1, '\0') + "v\r\n-x\r\n";
    for (std::size_t boundary : {std::size_t{1} << 16, std::size_t{1} << 17, std::size_t{1} << 18}) {
        for (std::size_t before = 1; before <= 24; ++before) {
            const std::string padding(boundary - before - 1, 'p');
            EXPECT_EQ(Convert(padding + "\n" + record), page::Page(Link("u", "n") + page::kListEnd))
                << boundary << " " << before;
        }
    }
}

} // namespace
