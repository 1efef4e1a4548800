#pragma once

#include <string>
#include <vector>

// The program's arguments, from the command line as Windows holds it
// (UTF-16), in UTF-8; the first is the program's name.
std::vector<std::string> CommandLineArguments();
// Standard input, output and error as bytes: the C runtime would write LF
// as CR LF.
void MakeStandardStreamsBinary();
// Writes UTF-8 text to standard error: as characters to a console, which
// shows them in any script, and as the UTF-8 bytes to a file or pipe.
void WriteStandardError(const std::string& text);
