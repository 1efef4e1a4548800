#pragma once

// The temporary files that conversions are writing, kept where a signal
// handler can reach them, so that an interrupted run leaves nothing behind.
// Each is a name in a folder held open as a descriptor.
void RememberTemporaryFile(int folder, const char* name);
void ForgetTemporaryFile(int folder, const char* name);
// Removes every remembered file. Safe inside a signal handler.
void RemoveTemporaryFiles() noexcept;

// Whether standard descriptor fd (0, 1 or 2) was closed when PrepareProcess
// ran, and holds /dev/null only as a stand-in.
bool StandardDescriptorWasClosed(int fd);
