// libFuzzer target: any bytes as a hotlist, handed over in blocks of any size,
// must convert without a crash or a sanitizer report, and give exactly the
// page the plain model gives. Everything stays in memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert_streams.h"
#include "fuzz_input.h"
#include "hotlist_model.h"
#include "memory_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzCase input = FuzzCaseFrom(std::string_view(reinterpret_cast<const char*>(data), size));
    MemorySource source(input.hotlist, input.blockSize);
    MemorySink sink;
    if (ConvertStreams(source, sink) != ConvertResult::Ok) {
        std::fprintf(stderr, "velvane-fuzz: conversion did not succeed\n");
        std::abort();
    }
    const std::string& page = sink.Bytes();
    const std::string expected = ModelPage(input.hotlist);
    if (page != expected) {
        std::size_t at = 0;
        while (at < page.size() && at < expected.size() && page[at] == expected[at]) ++at;
        std::fprintf(stderr, "velvane-fuzz: page differs from the model at byte %zu (sizes %zu and %zu)\n", at,
                     page.size(), expected.size());
        std::abort();
    }
    return 0;
}
