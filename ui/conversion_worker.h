#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

#include "conversion_run.h"

// The conversion's own thread, and what it shares with the window's thread:
// how far the reading has come, and the request to cancel. RunConversion
// waits on it in the toolkit layer's message loop.
class ConversionWorker {
public:
    // Starts work at once; finished is called on the worker's thread when the
    // work has ended, to wake the window's event loop.
    ConversionWorker(const ConversionWork& work, std::function<void()> finished);
    ConversionWorker(const ConversionWorker&) = delete;
    ConversionWorker& operator=(const ConversionWorker&) = delete;
    ~ConversionWorker();

    std::uint64_t BytesRead() const { return read_; }
    std::optional<std::uint64_t> TotalBytes() const;

    // Set, it stops the work after the block it is reading.
    std::atomic<bool>& CancelFlag() { return cancel_; }

    // Waits for the work to end, cancelling it first if it is still running.
    void Wait();
    // The ended work's result, or what it threw. Running out of memory is the
    // result NotEnoughMemory, as the window reports it.
    ConvertResult Result() const;

private:
    static constexpr std::uint64_t kUnknown = UINT64_MAX;
    std::atomic<std::uint64_t> read_{0};
    std::atomic<std::uint64_t> total_{kUnknown};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    ConvertResult result_ = ConvertResult::Cancelled;
    std::exception_ptr failure_;
    std::thread thread_;
};
