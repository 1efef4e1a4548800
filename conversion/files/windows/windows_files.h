#pragma once

// The port to Windows: windows_files.cpp opens the input and replaces
// the output, windows_process.cpp holds what belongs to the whole process.
// Beyond what convert_hotlist.h promises on every system:
//
// - Paths are UTF-8 (wide_text.h); bytes that spell no UTF-16 name, or
//   spell one in a second way, name no file.
// - The input stays open to others for reading, writing, renaming and
//   deleting; a file cut while it is read fails the read.
// - An output that could not be written is refused before anything is
//   written: a folder, a read-only file, one that this user may not delete
//   or that another program holds without sharing that, a stream of a file
//   (out.html:stream). A device (NUL, CON) or a named pipe is written in
//   place.
// - The temporary file is hidden and deleted as its handle closes, however
//   the process ends, until the page is renamed over the output, replacing
//   it even while another program holds it, where the system allows. The
//   replaced file's attributes (hidden, system, archive, not indexed) go to
//   the new one.
// - The same-file rule knows a file by its volume and its file id.
// - PrepareProcess puts the standard streams in binary mode, has the
//   system fail a call rather than ask about a drive without a disk, and
//   has Ctrl-C, Ctrl-Break and closing the console remove the temporary
//   file before the process ends.

#include <mutex>
#include <string>

#include "file_system.h"
#include "prepare_process.h"

// The temporary files being written, for the console's control handler,
// which runs on a thread of its own. Its lock is held while the list
// changes, and across each step that the handler must not cut in two: a
// file is not removed while it is moved over its output.
std::mutex& TemporaryFilesLock();
// Both with the lock held.
void RememberTemporaryFile(const std::wstring& path);
void ForgetTemporaryFile(const std::wstring& path);

// Called right after the call that makes a temporary file, with the lock
// held. Does nothing (temporary_file_made.cpp) but in a test program of its
// own, which stops the converter there to end it by force.
void TemporaryFileMade();
