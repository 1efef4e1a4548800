#pragma once

#include <string>

#include "file_access.h"

// Where a conversion's page goes on disk. A regular file, or a name not yet
// taken, gets the page in a new temporary file beside it, which replaces it
// only once the whole page is written and on disk: until then the old file
// stays as it was. A symbolic link stays a link; the file it points to is
// replaced. Files that cannot be replaced (a pipe, a terminal, /dev/null, a
// file reached through /proc such as /dev/stdout) and regular files in a
// folder that takes no new file are written in place.
class OutputTarget {
public:
    enum class Opening { Opened, Failed, SameAsInput };

    OutputTarget() = default;
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;
    ~OutputTarget() { Discard(); }

    // Prepares to write path, or refuses, creating and changing nothing, when
    // it names the file that input is open on (any spelling, any link).
    Opening Open(const std::string& path, const FileHandle& input);
    int Fd() const { return file_.Get(); }
    // Puts the written page durably in place; false, with the old file kept
    // where it can be, if that failed.
    bool Commit();
    // Drops what was written, leaving the old file as it was.
    void Discard();
    // The errno of the last failure.
    int Error() const { return error_; }

private:
    Opening OpenInPlace(const std::string& path, const struct stat& input, int flags);
    bool CreateTemporary(const std::string& folder, const std::string& name);

    FileHandle file_;
    std::string target_;
    std::string temporary_;
    bool regular_ = false;
    int error_ = 0;
};
