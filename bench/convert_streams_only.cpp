// velvane-bench-convert INPUT OUTPUT: the conversion alone, without the steps
// that make the page durable (temporary file, fsync, rename). OUTPUT is
// created or truncated and written in place. With --path it prints the name
// of the vector instruction path the scans chose, and converts nothing.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "convert_streams.h"
#include "fd_streams.h"
#include "scan_path.h"

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--path") == 0) {
        std::printf("%s\n", ScanPathName(ActiveScanPath()));
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: velvane-bench-convert INPUT OUTPUT | --path\n");
        return 2;
    }
    const int input = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    const int output = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (input < 0 || output < 0) {
        std::perror("velvane-bench-convert");
        return 1;
    }
    FdSource source(input);
    FdSink sink(output);
    const ConvertResult result = ConvertStreams(source, sink);
    if (result != ConvertResult::Ok || ::close(output) != 0) {
        std::fprintf(stderr, "velvane-bench-convert: %s\n", ConvertResultMessage(result));
        return 1;
    }
    ::close(input);
    return 0;
}
