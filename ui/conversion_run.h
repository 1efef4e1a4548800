#pragma once

#include <functional>

#include "convert_hotlist.h"

class TForm;

// A conversion, handed the progress callback to pass on to the converter.
using ConversionWork = std::function<ConvertResult(const ConvertProgress& progress)>;

// Runs work on a thread of its own while window keeps repainting but takes
// no input, so that nothing clicked meanwhile runs afterwards. A run longer
// than kProgressDelayMs shows a modal progress window with a Cancel button;
// cancelling, or closing window, stops the work after the block it is
// reading, and the result is then Cancelled. Returns when the work has ended.
ConvertResult RunConversion(TForm& window, const ConversionWork& work);

inline constexpr int kProgressDelayMs = 500;
