#include "convert_hotlist.h"

#include "convert_streams.h"
#include "file_system.h"
#include "user_encoding.h"

namespace {

// Only a regular file can be harmed by being read and written at once: it
// would be replaced by a page of itself, or grow while it is read. Devices,
// pipes and terminals are read and written as cat would.
bool ReadAndWritten(const FileIdentity& input, const FileIdentity& output)
{
    return input.known && output.known && input.regular && output.regular && input.device == output.device &&
           input.file == output.file && input.fileHigh == output.fileHigh;
}

} // namespace

ConvertResult ConvertHotlist(const FileOperand& inputOperand, const FileOperand& outputOperand,
                             const ConvertProgress& progress, std::string* reason, const InputEncoding& encoding,
                             EncodingReport* report)
{
    std::string unused;
    std::string& why = reason != nullptr ? *reason : unused;
    why.clear();

    // The output is not looked at before the input has opened.
    const std::unique_ptr<InputFile> input = OpenInput(inputOperand, why);
    if (input == nullptr) return ConvertResult::InputNotOpened;
    const std::unique_ptr<OutputFile> output = FindOutput(outputOperand, why);
    if (output == nullptr) return ConvertResult::OutputNotOpened;
    if (ReadAndWritten(input->Identity(), output->Identity())) return ConvertResult::SameFile;
    if (!output->Create()) {
        why = output->FailureReason();
        return ConvertResult::OutputNotOpened;
    }

    // A guess falls back on the user's own encoding unless told another.
    InputEncoding asked = encoding;
    if (asked.how == InputEncoding::How::Automatic && !asked.locale) asked.locale = UserEncoding();
    ConvertResult result = ConvertStreams(*input, *output, progress, asked, report);
    if (result == ConvertResult::Ok && !output->Commit()) result = ConvertResult::OutputNotWritten;
    if (result == ConvertResult::Ok) return result;
    if (result == ConvertResult::InputNotRead) why = input->FailureReason();
    if (result == ConvertResult::OutputNotWritten) why = output->FailureReason();
    output->Discard();
    return result;
}
