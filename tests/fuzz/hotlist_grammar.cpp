#include "hotlist_grammar.h"

#include <iterator>
#include <string_view>

namespace {

class Picker {
public:
    explicit Picker(std::mt19937& rng) : rng_(rng) {}

    // A number in [0, n). Plain modulo keeps the sequence the same on every
    // standard library, unlike the distributions.
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
    bool OneIn(std::uint32_t n) { return Below(n) == 0; }
    char AnyByte() { return static_cast<char>(Below(256)); }

    char ValueByte()
    {
        static constexpr std::string_view kBytes = "aZ9 \t&<>\"'=#-/.:?%\r\xC3\xA9";
        if (OneIn(60)) return '\0';
        if (OneIn(400)) return '\x1A';
        if (OneIn(20)) return AnyByte();
        return kBytes[Below(static_cast<std::uint32_t>(kBytes.size()))];
    }

    std::string Value()
    {
        std::size_t length = Below(12);
        if (OneIn(25)) length = 4080 + Below(30);       // around the old piece size
        else if (OneIn(60)) length = 5000 + Below(5000); // far beyond it
        std::string value;
        for (std::size_t i = 0; i < length; ++i) value += ValueByte();
        return value;
    }

    std::string LineEnd()
    {
        switch (Below(6)) {
        case 0: return "\r\n";
        case 1: return "\r\r\n";
        default: return "\n";
        }
    }

private:
    std::mt19937& rng_;
};

std::string Field(Picker& pick, std::string_view keyword)
{
    std::string lead;
    switch (pick.Below(8)) {
    case 0: break; // keyword at the very start: not a field
    case 1: lead = pick.OneIn(2) ? "\t\t" : std::string{pick.AnyByte(), pick.AnyByte()}; break; // two: neither
    case 2: lead = "-"; break; // a field, not a folder end
    case 3: lead = {pick.AnyByte()}; break;
    default: lead = pick.OneIn(2) ? "\t" : " ";
    }
    return lead + std::string(keyword) + pick.Value();
}

std::string Line(Picker& pick);

// A line that runs just past a common buffer size and goes on with a record
// start, field or folder end there, so a reader that cuts long lines shows it.
std::string LongLine(Picker& pick)
{
    static constexpr std::size_t kSizes[] = {4094, 4095, 4096, 8188, 8192, 65536, 128 * 1024};
    const std::size_t length = kSizes[pick.Below(std::size(kSizes))] - 3 + pick.Below(7);
    std::string line = pick.OneIn(2) ? std::string(pick.OneIn(2) ? "\tNAME=" : "\tURL=") : std::string();
    while (line.size() < length) line += pick.OneIn(50) ? pick.ValueByte() : 'x';
    return line + Line(pick);
}

std::string Line(Picker& pick)
{
    switch (pick.Below(13)) {
    case 0:
    case 1: return pick.OneIn(4) ? "#FOLDER" + pick.Value() : "#FOLDER";
    case 2:
    case 3: return pick.OneIn(4) ? "#URL" + pick.Value() : "#URL";
    case 4:
    case 5: return Field(pick, "NAME=");
    case 6:
    case 7: return Field(pick, "URL=");
    case 8: return pick.OneIn(3) ? "-" + pick.Value() : "-";
    case 9: return "";
    case 10: {
        // Near misses of the keywords.
        using namespace std::string_view_literals;
        static constexpr std::string_view kNear[] = {"#folder"sv, "#FOLDE"sv, "#UR"sv, " #URL"sv, "\tname="sv,
                                                     "\tNAME"sv, "\tURL"sv, "\r-"sv, "\0#URL"sv, "\r#FOLDER"sv};
        return std::string(kNear[pick.Below(std::size(kNear))]) + pick.Value();
    }
    case 11: return pick.OneIn(3) ? LongLine(pick) : pick.Value();
    default: return pick.Value();
    }
}

} // namespace

std::string RandomHotlist(std::mt19937& rng)
{
    Picker pick(rng);
    std::string hotlist;
    // Free text before the first record, behind a byte order mark.
    if (pick.OneIn(10)) hotlist = "\xEF\xBB\xBF" "Bookmarks kept since 2004\nSorted now and then\n";
    // Now and then an ignored first line pushes the records across the
    // boundaries of the converter's 64 KiB read blocks.
    if (pick.OneIn(8)) hotlist += std::string(64 * 1024 - 1 - pick.Below(600), 'x') + "\n";
    const std::uint32_t lines = pick.Below(40);
    for (std::uint32_t i = 0; i < lines; ++i) {
        hotlist += Line(pick);
        // The last line goes without a line feed now and then.
        if (i + 1 < lines || !pick.OneIn(3)) hotlist += pick.LineEnd();
    }
    return hotlist;
}
