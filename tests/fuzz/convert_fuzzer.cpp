// libFuzzer target: any bytes as a hotlist file must convert without a crash
// or a sanitizer report, and give exactly the page the plain model gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert_hotlist.h"
#include "fuzz_input.h"
#include "hotlist_model.h"
#include "temp_dir.h"

namespace {

void Fail(const char* what)
{
    std::fprintf(stderr, "velvane-fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One scratch folder per process, under TMPDIR (scripts/fuzz points it at
    // a folder in memory that it removes afterwards, even after a crash).
    static const TempDir scratch;
    static const std::string input = scratch.File("in");
    static const std::string output = scratch.File("out");
    const std::string hotlist = HotlistFromFuzzInput(std::string_view(reinterpret_cast<const char*>(data), size));
    WriteFile(input, hotlist);
    if (ConvertHotlist(input, output) != ConvertResult::Ok) Fail("conversion did not succeed");
    const std::string page = ReadFile(output);
    const std::string expected = ModelPage(hotlist);
    if (page != expected) {
        std::size_t at = 0;
        while (at < page.size() && at < expected.size() && page[at] == expected[at]) ++at;
        std::fprintf(stderr, "velvane-fuzz: page differs from the model at byte %zu (sizes %zu and %zu)\n", at,
                     page.size(), expected.size());
        std::abort();
    }
    return 0;
}
