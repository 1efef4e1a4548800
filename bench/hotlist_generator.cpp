/*
 * Writes synthetic hotlists of a requested size, with record kinds and contents drawn from a
 * seeded pseudo-random sequence. Both generators run the same loop: a roll from 0 to 99 opens a
 * folder, closes one or writes a link, until the count of bytes written reaches the target. They
 * then close the folders still open, so a file ends somewhat past its target.
 */
#include "hotlist_generator.h"

#include <cstdio>
#include <stdexcept>

namespace {

class Random {
public:
    // The product wraps in 32 bits before it is widened: seed 0 starts from state 1, seed 1 from
    // 2654435762.
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
    std::uint32_t Next(std::uint32_t bound)
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // The shift keeps the top 31 bits, since the low bits of such a generator repeat with
        // short periods. bound must not be 0.
        return static_cast<std::uint32_t>((state_ >> 33) % bound);
    }

private:
    std::uint64_t state_;
};

const char* const kWords[] = {"news", "weather", "recipes", "travel", "music", "garden", "café", "tools",
                              "science", "photos", "maps", "docs", "Übersicht", "forum", "shop", "wiki"};
constexpr std::uint32_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// A generated file, written through a large buffer; a failure throws.
class Output {
public:
    explicit Output(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb"))
    {
        if (file_ == nullptr) throw std::runtime_error("cannot create " + path);
        // Must come before the first write. The stream uses the member as its buffer, so the file
        // has to be closed while this object still exists.
        std::setvbuf(file_, buffer_, _IOFBF, sizeof buffer_);
    }
    ~Output()
    {
        if (file_ != nullptr) std::fclose(file_);
    }
    template <typename... Args>
    void Put(const char* format, Args... args)
    {
        const int n = std::fprintf(file_, format, args...);
        if (n < 0) throw std::runtime_error("cannot write " + path_);
        // Counts bytes still in the buffer too, so the loops can test the size without flushing.
        written += static_cast<std::uint64_t>(n);
    }
    void Close()
    {
        std::FILE* file = file_;
        // Cleared first, so that the destructor does not close the file a second time if the throw
        // below unwinds.
        file_ = nullptr;
        if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path_);
    }
    std::uint64_t written = 0;

private:
    std::string path_;
    std::FILE* file_;
    char buffer_[1 << 16];
};

} // namespace

std::uint64_t GenerateShortLineHotlist(const std::string& path, std::uint64_t targetBytes, std::uint32_t seed)
{
    // Short values, half of them with a byte the page escapes.
    static const char* const kNames[] = {"wiki", "maps", "news", "Q&A", "a<b", "\"x\"", "docs", "R&D", "1>0", "mail"};
    // The draws below repeat the table sizes as plain numbers, 10 names and 8 queries, and must
    // change with them.
    static const char* const kQueries[] = {"", "?a=1&b=2", "", "?q=\"x\"", "", "?p=<1>", "", "?s&t"};
    Output out(path);
    Random random(seed);
    std::uint64_t links = 0;
    int depth = 0;
    std::string remark;
    out.Put("%s", "Kept by hand\n\n");
    while (out.written < targetBytes) {
        const std::uint32_t roll = random.Next(100);
        // At depth 5 a roll of 0 to 2 falls through to the next branch and closes a folder; at
        // depth 0 a roll of 3 to 5 makes a link.
        if (roll < 3 && depth < 5) {
            ++depth;
            out.Put("#FOLDER\n\tID=%u\n\tNAME=%s\n\n", random.Next(100000), kNames[random.Next(10)]);
        } else if (roll < 6 && depth > 0) {
            --depth;
            out.Put("%s", "-\n\n");
        } else {
            ++links;
            // The host comes from the first three names only, which hold no character that needs
            // escaping.
            out.Put("#URL\n\tID=%u\n\tNAME=%s %u\n\tURL=http://%s.example/%u%s\n\tCREATED=%u\n\tVISITED=%u\n\n",
                    random.Next(100000), kNames[random.Next(10)], random.Next(1000), kNames[random.Next(3)],
                    random.Next(1000), kQueries[random.Next(8)], 1600000000u + random.Next(100000000),
                    1700000000u + random.Next(10000000));
            if (links % 200 == 0) {
                remark.assign(2000 + random.Next(32000), 'x');
                // Puts a space at index 0 and then every 1 to 12 bytes, which leaves words of at
                // most 11 letters.
                for (std::size_t i = 0; i < remark.size(); i += 1 + random.Next(12)) remark[i] = ' ';
                out.Put("\tREMARK=%s\n", remark.c_str());
            }
        }
    }
    while (depth-- > 0) out.Put("%s", "-\n");
    // fclose writes out what is still buffered, so a full disk may show only here; the destructor
    // would ignore it.
    out.Close();
    return links;
}

std::uint64_t GenerateHotlist(const std::string& path, std::uint64_t targetBytes, std::uint32_t seed)
{
    Output out(path);
    Random random(seed);
    std::uint64_t id = 0;
    std::uint64_t links = 0;
    int depth = 0;

    // Free text before the first record, which the converter skips.
    out.Put("%s", "Bookmarks kept since 2004\r\nSorted by hand, now and then\r\n\r\n");
    while (out.written < targetBytes) {
        const std::uint32_t roll = random.Next(100);
        if (roll < 2 && depth < 6) {
            ++depth;
            ++id;
            const char* first = kWords[random.Next(kWordCount)];
            const char* second = kWords[random.Next(kWordCount)];
            const std::uint32_t created = 1600000000u + random.Next(100000000);
            out.Put("#FOLDER\r\n\tID=%llu\r\n\tNAME=%s & %s\r\n\tCREATED=%u\r\n\tORDER=%u\r\n\r\n",
                    static_cast<unsigned long long>(id), first, second, created, random.Next(100));
        } else if (roll < 4 && depth > 0) {
            --depth;
            out.Put("%s", "-\r\n\r\n");
        } else {
            ++links;
            ++id;
            // Each draw is a statement of its own, because the order in which function arguments
            // are evaluated is unspecified and would change which field gets which number.
            const char* word = kWords[random.Next(kWordCount)];
            const char* host = kWords[random.Next(kWordCount)];
            const std::uint32_t section = random.Next(1000);
            const std::uint32_t created = 1600000000u + random.Next(100000000);
            const std::uint32_t changed = 1700000000u + random.Next(10000000);
            out.Put("#URL\r\n\tID=%llu\r\n\tNAME=%s <%llu> \"page\"\r\n"
                    "\tURL=https://www.%s.example.com/section/%u/article?id=%llu&ref=hotlist\r\n"
                    "\tCREATED=%u\r\n\tCHANGED=%u\r\n\tREMARK=Notes on %s, kept for later\r\n\r\n",
                    static_cast<unsigned long long>(id), word, static_cast<unsigned long long>(links), host, section,
                    static_cast<unsigned long long>(id), created, changed, word);
        }
    }
    while (depth-- > 0) out.Put("%s", "-\r\n");
    out.Close();
    return links;
}
