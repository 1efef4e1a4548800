// libFuzzer target: any bytes as a hotlist file must convert without a crash
// or a sanitizer report, and give exactly the page the plain model gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

#include "convert_hotlist.h"
#include "fuzz_input.h"
#include "hotlist_model.h"

namespace {

// One scratch directory per process, under TMPDIR when set (scripts/fuzz
// points it at a folder it removes afterwards, even after a crash), else in
// memory where the system offers it, so each run costs no disk I/O.
class Scratch {
public:
    Scratch()
    {
        const char* base = std::getenv("TMPDIR");
        if (base == nullptr || *base == '\0') base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : P_tmpdir;
        std::string pattern = base + std::string("/velvane-fuzz-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("velvane-fuzz: mkdtemp");
            std::abort();
        }
        dir_ = pattern;
        input_ = dir_ + "/in";
        output_ = dir_ + "/out";
    }
    ~Scratch()
    {
        ::unlink(input_.c_str());
        ::unlink(output_.c_str());
        ::rmdir(dir_.c_str());
    }

    const std::string& Input() const { return input_; }
    const std::string& Output() const { return output_; }

private:
    std::string dir_;
    std::string input_;
    std::string output_;
};

void Fail(const char* what)
{
    std::fprintf(stderr, "velvane-fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Scratch scratch;
    const std::string hotlist = HotlistFromFuzzInput(std::string_view(reinterpret_cast<const char*>(data), size));
    {
        std::ofstream in(scratch.Input(), std::ios::binary | std::ios::trunc);
        in.write(hotlist.data(), static_cast<std::streamsize>(hotlist.size()));
        if (!in) Fail("cannot write the input file");
    }
    if (ConvertHotlist(scratch.Input(), scratch.Output()) != ConvertResult::Ok) Fail("conversion did not succeed");
    std::ifstream out(scratch.Output(), std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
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
