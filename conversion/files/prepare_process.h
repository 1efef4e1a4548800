#pragma once

// Called first thing in main by a program that converts files, before any
// conversion: the standard streams then carry the page's bytes unchanged, a
// conversion that the user interrupts from the terminal or console leaves no
// temporary file behind, and a failure the system would otherwise answer by
// ending the program or asking the user fails the call instead. Each back
// end does what its system needs for that, and its header says what.
void PrepareProcess();
