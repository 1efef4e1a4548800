// What the page's worker calls: one conversion of the chosen file into Blob
// parts, through the same converter as the window and velvane-convert.
#include <emscripten.h>

#include <new>

#include "blob_streams.h"
#include "convert_result.h"
#include "convert_streams.h"
#include "encoding_guess.h"
#include "scan_kernels.h"
#include "text_encoding.h"

// The checks come in the order that converting files has them: the input
// must open before a missing output name counts.
// encodingLabel is "auto" or a label of the encoding the input is in;
// language is the browser's first language, whose encoding a guess takes
// where the names and URLs cannot tell.
extern "C" EMSCRIPTEN_KEEPALIVE int VelvaneConvert(int outputNamed, const char* encodingLabel, const char* language)
{
    BlobSource source;
    if (!source.Open()) return static_cast<int>(ConvertResult::InputNotOpened);
    if (!outputNamed) return static_cast<int>(ConvertResult::OutputNotOpened);
    InputEncoding encoding(InputEncoding::How::Automatic, Encoding::Utf8, EncodingForLocale(language));
    if (const std::optional<Encoding> given = EncodingForLabel(encodingLabel); given && IsReadable(*given))
        encoding = {InputEncoding::How::Given, *given};
    BlobSink sink;
    // As ConvertStreams would: in this build only this function catches
    // (web/CMakeLists.txt).
    try {
        return static_cast<int>(ConvertStreams(source, sink, ReportProgress, encoding));
    } catch (const std::bad_alloc&) {
        return static_cast<int>(ConvertResult::NotEnoughMemory);
    }
}

// The words the page shows for a result; empty for Ok.
extern "C" EMSCRIPTEN_KEEPALIVE const char* VelvaneResultMessage(int result)
{
    return ConvertResultMessage(static_cast<ConvertResult>(result));
}

// The scans this build runs ("SSE2" with WebAssembly SIMD, else "plain"),
// so that a test can tell which build the page loaded.
extern "C" EMSCRIPTEN_KEEPALIVE const char* VelvaneScanPath()
{
    return ScanPathName(ActiveScanKernels().path);
}
