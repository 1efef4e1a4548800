#pragma once

#include <string>

// The temporary files that conversions are writing, kept where a signal
// handler can reach them, so that an interrupted run leaves nothing behind.
void RememberTemporaryFile(const std::string& path);
void ForgetTemporaryFile(const std::string& path);
// Removes every remembered file. Safe inside a signal handler.
void RemoveTemporaryFiles() noexcept;
// On SIGINT, SIGTERM or SIGHUP, removes the temporary files and then ends the
// program by the same signal. Signals that were ignored stay ignored.
void InstallTemporaryFileCleanup();
