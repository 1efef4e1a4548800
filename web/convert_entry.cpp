// What the page's worker calls: one conversion of the chosen file into Blob
// parts, through the same converter as the window and velvane-convert.
#include <emscripten.h>

#include "blob_streams.h"
#include "convert_result.h"
#include "convert_streams.h"

// The checks come in the order that converting files has them: the input
// must open before a missing output name counts.
extern "C" EMSCRIPTEN_KEEPALIVE int VelvaneConvert(int outputNamed)
{
    BlobSource source;
    if (!source.Open()) return static_cast<int>(ConvertResult::InputNotOpened);
    if (!outputNamed) return static_cast<int>(ConvertResult::OutputNotOpened);
    BlobSink sink;
    return static_cast<int>(ConvertStreams(source, sink, ReportProgress));
}

// The words the page shows for a result; empty for Ok.
extern "C" EMSCRIPTEN_KEEPALIVE const char* VelvaneResultMessage(int result)
{
    return ConvertResultMessage(static_cast<ConvertResult>(result));
}
