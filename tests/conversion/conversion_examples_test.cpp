// Hotlists in, page bytes out: each case is a small fixture and the exact
// entries its page must hold.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "convert_hotlist.h"
#include "convert_streams.h"
#include "fault_streams.h"
#include "memory_streams.h"
#include "page_text.h"
#include "temp_dir.h"

using page::Folder;
using page::kListEnd;
using page::Link;

namespace {

// Runs one table of fixtures through the converter by two routes: from a file to a file, and from
// an in-memory source that hands out its bytes in blocks of several sizes. Both pages are compared
// with page::Page wrapped around the fixture's entries, so a fixture lists only what its own lines
// add to the page. Two tests stand outside the table: one spells out the empty page byte by byte,
// the other converts twice in a row to show that nothing carries over between calls.
struct Example {
    const char* title;
    std::string hotlist;
    std::string entries; // the page without its head and final list end
};

// Each call gets its own folder, so no page of an earlier call can be read by mistake. The checks
// are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value;
// after a failure the output is still read.
std::string Convert(const std::string& hotlist)
{
    TempDir dir;
    WriteFile(dir.File("in"), hotlist);
    EXPECT_EQ(ConvertHotlist(dir.File("in"), dir.File("out")), ConvertResult::Ok);
    EXPECT_EQ(ReadFile(dir.File("in")), hotlist) << "the input must not change";
    return ReadFile(dir.File("out"));
}

using namespace std::string_literals;

// Fixtures that hold a NUL need the s suffix, as a plain literal would end at the first NUL.
// "\x1A" "b" is split because a hex escape takes every hex digit that follows, b included. Titles
// must still differ after TestName has replaced their punctuation.
const Example kExamples[] = {
    {"worked example",
     "a line of free text\n\n#FOLDER\n\tNAME=News\n#URL\n\tNAME=Example\n\tURL=page1.html\n-\n#URL\n"
     "\tNAME=Top\n\tURL=page2.html",
     Folder("News") + Link("page1.html", "Example") + kListEnd + Link("page2.html", "Top")},
    {"empty input", "", ""},
    {"no records", "just text\nand more\n\n", ""},
    {"CR LF line ends", "#FOLDER\r\n\tNAME=A\r\n#URL\r\n\tNAME=B\r\n\tURL=u\r\n-\r\n",
     Folder("A") + Link("u", "B") + kListEnd},
    {"CR dropped anywhere", "#U\rRL\r\n\r\tNA\rME=a\rb\r\n\tURL=x\r\r\n", Link("x", "ab")},
    {"0x1A ends the input", "#URL\n\tNAME=a\x1A" "b\n#URL\n\tNAME=c\n", Link("", "a")},
    {"0x1A first", "\x1A#URL\n", ""},
    {"NUL cuts a field", "#URL\n\tNAME=ab\0cd\n\tURL=u\0\n"s, Link("u", "ab")},
    {"NUL first skips the line", "#URL\n\0#FOLDER\n\0-\n"s, Link("", "")},
    {"NUL inside a keyword", "#UR\0L\n-\n\tNA\0ME=x\n"s, kListEnd},
    {"CR before a field whose value a NUL empties", "#URL\n\tNAME=old\n\r\tNAME=\0x\n"s, Link("", "")},
    {"record starts test only a prefix", "#FOLDERS and more\n#URL=x\n", Folder("") + Link("", "")},
    {"tests are case-sensitive", "#folder\n#url\n\tname=x\n\turl=y\n", ""},
    {"fields skip exactly one byte of any kind",
     " NAME=space\n#URL\n\t\tNAME=two tabs\nNAME=none\nxURL=any byte\n#URL\n",
     Link("any byte", "space") + Link("any byte", "space")},
    {"'#' counts as the skipped byte", "#NAME=n\n#URL\n", Link("", "n")},
    {"a field before a folder end", "-NAME=not an end\n#URL\n", Link("", "not an end")},
    {"any line starting with a minus ends a folder", "-\n--- text\n", kListEnd + kListEnd},
    {"values keep their blanks", "#URL\n\tNAME=  a b \t\n\tURL= u \n", Link(" u ", "  a b \t")},
    {"keyword with an empty value", "#URL\n\tNAME=x\n\tNAME=\n\tURL\n", Link("", "")},
    {"last field wins and values carry over",
     "#URL\n\tNAME=a\n\tNAME=b\n\tURL=1\n#URL\n\tURL=2\n#FOLDER\n",
     Link("1", "b") + Link("2", "b") + Folder("b")},
    {"a name read outside any record is used", "\tNAME=early\n#URL\n\tURL=u\n", Link("u", "early")},
    {"last line without a line feed", "#URL\n\tURL=abc", Link("abc", "")},
    {"escaping of names and URLs",
     "#FOLDER\n\tNAME=a&b<c>d\"e\n#URL\n\tURL=x\" onclick=\"y&z\n\tNAME=<i>'\n",
     Folder("a&amp;b&lt;c&gt;d&quot;e") + Link("x&quot; onclick=&quot;y&amp;z", "&lt;i&gt;'")},
    {"bytes that are not UTF-8 are decoded, here as windows-1252", "#URL\n\tNAME=Cr\xe8me br\xfbl\xe9" "e\n",
     Link("", "Crème brûlée")},
    {"empty folder", "#FOLDER\n\tNAME=e\n-\n", Folder("e") + kListEnd},
    {"nameless folder and empty link", "#FOLDER\n-\n#URL\n", Folder("") + kListEnd + Link("", "")},
    {"two folder ends close a folder and its parent",
     "#FOLDER\n\tNAME=a\n#FOLDER\n\tNAME=b\n#URL\n\tNAME=c\n\tURL=d\n-\n-\n#URL\n",
     Folder("a") + Folder("b") + Link("d", "c") + kListEnd + kListEnd + Link("d", "c")},
    {"unclosed folders stay open", "#FOLDER\n\tNAME=a\n#FOLDER\n\tNAME=b\n", Folder("a") + Folder("b")},
    {"a link before any folder", "#URL\n\tNAME=top\n\tURL=t\n#FOLDER\n\tNAME=f\n-\n",
     Link("t", "top") + Folder("f") + kListEnd},
};

class ConversionExample : public ::testing::TestWithParam<Example> {};

TEST_P(ConversionExample, WritesTheExpectedPage)
{
    // Page adds the head and the final list end, so folders that a fixture leaves open show up as
    // missing kListEnd entries.
    EXPECT_EQ(Convert(GetParam().hotlist), page::Page(GetParam().entries));
}

// However the input is cut into blocks, the page is the same.
TEST_P(ConversionExample, SamePageFromAnyBlocks)
{
    // Blocks of 1 to 3 bytes cut inside keywords and between CR and LF; the largest holds each
    // fixture whole.
    for (const std::size_t blockSize : {1u, 2u, 3u, 7u, 64u, 128u * 1024u}) {
        FaultySource source(GetParam().hotlist, blockSize);
        MemorySink sink;
        EXPECT_EQ(ConvertStreams(source, sink), ConvertResult::Ok);
        EXPECT_EQ(sink.Bytes(), page::Page(GetParam().entries)) << "blocks of " << blockSize;
    }
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Example.
void PrintTo(const Example& example, std::ostream* os)
{
    *os << example.title;
}

// gtest allows only letters, digits and underscores in these names: "0x1A first" becomes
// 0x1A_first.
std::string TestName(const ::testing::TestParamInfo<Example>& param)
{
    std::string name = param.param.title;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Hotlists, ConversionExample, ::testing::ValuesIn(kExamples), TestName);

TEST(ConversionPage, EmptyInputGivesTheFiveLinePage)
{
    const std::string empty = Convert("");
    // By lines, with CR LF: 69 + 26 + 20 + 6 + 7 = 128.
    EXPECT_EQ(empty.size(), 128u);
    EXPECT_EQ(empty,
              "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
              "<TITLE>Bookmarks</TITLE>\r\n<H1>Bookmarks</H1>\r\n<DL>\r\n</DL>\r\n");
}

TEST(ConversionPage, EachCallStartsAfresh)
{
    // Leaves a name, a URL and an open folder behind; the next hotlist sets no field, so anything
    // kept would show in its link.
    Convert("#URL\n\tNAME=first\n\tURL=one\n#FOLDER\n");
    EXPECT_EQ(Convert("#URL\n"), page::Page(Link("", "")));
}

} // namespace
