/*
 * Turns a conversion's result into fixed text through one switch; the strings are literals, so
 * callers must not free them.
 */
#include "convert_result.h"

const char* ConvertResultMessage(ConvertResult result)
{
    switch (result) {
    case ConvertResult::Ok: return "";
    case ConvertResult::InputNotOpened: return "Can not open input file";
    case ConvertResult::OutputNotOpened: return "Can not open output file";
    case ConvertResult::InputNotRead: return "Can not read input file";
    case ConvertResult::OutputNotWritten: return "Can not write output file";
    case ConvertResult::SameFile: return "Input and output are the same file";
    case ConvertResult::NotEnoughMemory: return "Not enough memory to convert";
    case ConvertResult::Cancelled: return "Conversion cancelled";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the pointer is
    // still not null.
    return "";
}
