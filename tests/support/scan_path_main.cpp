// The main of the test binaries that run once per scan path: with
// --scan-path=NAME (plain, sse2, avx2) every conversion in them uses
// that path, and where this processor lacks it every test is skipped, saying
// why. Without the option they use the path the processor would choose.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "scan_kernels.h"

namespace {

class SkipEverything : public ::testing::Environment {
public:
    explicit SkipEverything(std::string why) : why_(std::move(why)) {}
    void SetUp() override { GTEST_SKIP() << why_; }

private:
    std::string why_;
};

bool ParsePath(const char* name, ScanPath& path)
{
    for (ScanPath candidate : {ScanPath::Plain, ScanPath::Sse2, ScanPath::Avx2}) {
        std::string spelled = ScanPathName(candidate);
        std::string folded;
        for (char c : spelled)
            if (c != '-') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (folded == name) {
            path = candidate;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    constexpr const char* kOption = "--scan-path=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kOption, std::strlen(kOption)) != 0) continue;
        const char* name = argv[i] + std::strlen(kOption);
        ScanPath path{};
        if (!ParsePath(name, path)) {
            std::fprintf(stderr, "unknown scan path '%s'\n", name);
            return 2;
        }
        if (!ForceScanPath(path))
            ::testing::AddGlobalTestEnvironment(
                new SkipEverything(std::string("this processor has no ") + ScanPathName(path) + " path"));
        else
            std::printf("conversions take the %s path\n", ScanPathName(path));
    }
    return RUN_ALL_TESTS();
}
