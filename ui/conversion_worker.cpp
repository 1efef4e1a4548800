/*
 * Runs the work on its own thread and shares counts and flags with the window's thread through
 * atomics. The result and a caught exception are plain members, so Wait must join before Result
 * reads them.
 */
#include "conversion_worker.h"

#include <new>
#include <utility>

ConversionWorker::ConversionWorker(const ConversionWork& work, std::function<void()> finished)
{
    // work is held by reference and must outlive the thread.
    thread_ = std::thread([this, &work, finished = std::move(finished)] {
        const ConvertProgress progress = [this](std::uint64_t bytesRead, std::optional<std::uint64_t> totalBytes) {
            read_ = bytesRead;
            total_ = totalBytes.value_or(kUnknown);
            return !cancel_;
        };
        try {
            result_ = work(progress);
        } catch (const std::bad_alloc&) {
            result_ = ConvertResult::NotEnoughMemory;
        } catch (...) {
            failure_ = std::current_exception();
        }
        // Set before the wake-up, so the Wait that follows joins without raising cancel_.
        done_ = true;
        finished();
    });
}

ConversionWorker::~ConversionWorker() { Wait(); }

std::optional<std::uint64_t> ConversionWorker::TotalBytes() const
{
    const std::uint64_t total = total_;
    return total == kUnknown ? std::nullopt : std::optional<std::uint64_t>(total);
}

void ConversionWorker::Wait()
{
    if (!done_) cancel_ = true;
    if (thread_.joinable()) thread_.join();
}

ConvertResult ConversionWorker::Result() const
{
    if (failure_) std::rethrow_exception(failure_);
    return result_;
}
