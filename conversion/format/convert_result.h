#pragma once

// What a conversion ended with. Every front end shows the same words for a
// failure, so the texts live here beside the results.
enum class ConvertResult {
    Ok,
    InputNotOpened,
    OutputNotOpened,
    InputNotRead,
    OutputNotWritten,
    SameFile,
    NotEnoughMemory,
    Cancelled,
};

// The message a user sees for a result; empty for Ok, which shows nothing.
const char* ConvertResultMessage(ConvertResult result);
