#pragma once

// What a conversion needs of the operating system. Each system has one back
// end that implements this and prepare_process.h: posix/ and windows/, with
// what both share in file_names.h. The entry in convert_hotlist.cpp holds
// the order of the steps and the same-file rule. Failures carry the
// system's own words for them.

#include <cstdint>
#include <memory>
#include <string>

#include "byte_stream.h"
#include "file_operand.h"

// Which file an open file is, as far as the same-file rule needs to know.
// A file's number may take 128 bits (Windows' file ids); fileHigh is 0 where
// it takes 64.
struct FileIdentity {
    bool known = false;
    bool regular = false;
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::uint64_t fileHigh = 0;
};

// The input, open for reading.
class InputFile : public ByteSource {
public:
    virtual FileIdentity Identity() const = 0;
    // Why the read that returned -1 failed.
    virtual std::string FailureReason() const = 0;
};

// The output, found but not yet changed in any way.
class OutputFile : public ByteSink {
public:
    // The file that the page would replace or be written into; unknown for a
    // name that holds no file yet.
    virtual FileIdentity Identity() const = 0;
    // Makes ready to write: a temporary file beside the output, or the
    // output itself where it can only be written in place.
    virtual bool Create() = 0;
    // Puts the written page durably in place.
    virtual bool Commit() = 0;
    // Drops what was written, leaving a replaceable output as it was.
    virtual void Discard() = 0;
    // Why Create, Write or Commit failed.
    virtual std::string FailureReason() const = 0;
};

// Both give nothing, with reason set, when the operand cannot be opened.
std::unique_ptr<InputFile> OpenInput(const FileOperand& operand, std::string& reason);
std::unique_ptr<OutputFile> FindOutput(const FileOperand& operand, std::string& reason);
