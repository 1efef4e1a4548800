#pragma once

// The port to POSIX systems (Linux): posix_files.cpp opens the input
// and replaces the output, posix_process.cpp holds what belongs to the
// whole process. Beyond what convert_hotlist.h promises on every system:
//
// - A symbolic link as output stays a link, and the file it ends at is
//   replaced, where the kernel would follow the link for this user and that
//   file could be opened for writing.
// - Written in place as well: an open descriptor named as /dev/stdout,
//   /dev/fd/N or /proc/PID/fd/N (added to where it is a regular file, as
//   the shell opened it), and a writable file in a folder that takes no new
//   file.
// - The same-file rule sees a file under any name, through any link, and
//   as standard output appending to it.
// - The page is written into a file with no name (O_TMPFILE), given one
//   only just before the rename, where the file system and /proc allow;
//   else into a named one. The replaced file's owner, mode and access list
//   go to the new one; a new name gets the mode the umask leaves.
// - PrepareProcess gives the standard descriptors that are closed a
//   stand-in (/dev/null), so that no file the program opens takes their
//   place, while a closed one still fails as an operand; has every signal
//   that would end the program remove the temporary file first; and ignores
//   SIGXFSZ, so that a file-size limit fails a write.

#include "file_system.h"
#include "prepare_process.h"

// The temporary files that conversions are writing, kept where a signal
// handler can reach them, so that an interrupted run leaves nothing behind.
// Each is a name in a folder held open as a descriptor.
void RememberTemporaryFile(int folder, const char* name);
void ForgetTemporaryFile(int folder, const char* name);

// Whether standard descriptor fd (0, 1 or 2) was closed when PrepareProcess
// ran, and holds /dev/null only as a stand-in.
bool StandardDescriptorWasClosed(int fd);
