#pragma once

// What both programs' entries do once the process is prepared and the
// application object made: the main form built and shown, and the message
// loop run until it closes. An exception that escapes is shown. Returns 0,
// the exit status of a program whose window has closed, whatever happened
// in it.
int RunProgram();
