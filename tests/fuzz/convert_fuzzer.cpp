// libFuzzer target: any bytes as a hotlist, handed over in blocks of any size,
// must convert without a crash or a sanitizer report. Taken as bytes, they
// give exactly the page the plain model gives; decoded, a page of valid
// UTF-8, which for input without a UTF-16 byte-order mark is that page of
// bytes decoded as a whole. Everything stays in memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "convert_streams.h"
#include "fuzz_input.h"
#include "hotlist_model.h"
#include "memory_streams.h"
#include "text_decoder.h"
#include "utf8_page_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzCase input = FuzzCaseFrom(std::string_view(reinterpret_cast<const char*>(data), size));
    MemorySource source(input.hotlist, input.blockSize);
    MemorySink sink;
    if (ConvertStreams(source, sink, {}, {InputEncoding::How::AsBytes}) != ConvertResult::Ok) {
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

    MemorySource again(input.hotlist, input.blockSize);
    MemorySink decoded;
    if (ConvertStreams(again, decoded) != ConvertResult::Ok) {
        std::fprintf(stderr, "velvane-fuzz: decoding conversion did not succeed\n");
        std::abort();
    }
    if (ValidUtf8Length(decoded.Bytes().data(), decoded.Bytes().size()) != decoded.Bytes().size()) {
        std::fprintf(stderr, "velvane-fuzz: the decoded page is not UTF-8\n");
        std::abort();
    }
    const std::string_view hotlist = input.hotlist;
    if (!hotlist.starts_with("\xFF\xFE") && !hotlist.starts_with("\xFE\xFF")) {
        MemorySink whole;
        Utf8PageSink utf8(whole, hotlist.starts_with("\xEF\xBB\xBF") ? std::optional(Encoding::Utf8) : std::nullopt);
        if (!utf8.Write(page.data(), page.size()) || !utf8.Finish() || whole.Bytes() != decoded.Bytes()) {
            std::fprintf(stderr, "velvane-fuzz: the decoded page is not the page of bytes decoded\n");
            std::abort();
        }
    }
    return 0;
}
