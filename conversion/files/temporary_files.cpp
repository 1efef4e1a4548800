#include "temporary_files.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// A few fixed slots: a signal handler may neither allocate nor lock.
enum SlotState : int { Free, Filling, Held };

struct Slot {
    std::atomic<int> state{Free};
    char path[PATH_MAX];
};

constexpr int kSlots = 8;
Slot slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free);

// Installed with SA_RESETHAND: the signal raised again, once this returns,
// ends the program as if it had never been caught.
void RemoveAndDie(int signal)
{
    RemoveTemporaryFiles();
    std::raise(signal);
}

} // namespace

void RememberTemporaryFile(const std::string& path)
{
    if (path.size() >= PATH_MAX) return;
    for (Slot& slot : slots) {
        int expected = Free;
        if (!slot.state.compare_exchange_strong(expected, Filling)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(Held);
        return;
    }
}

void ForgetTemporaryFile(const std::string& path)
{
    for (Slot& slot : slots) {
        if (slot.state.load() == Held && path == slot.path) {
            slot.state.store(Free);
            return;
        }
    }
}

void RemoveTemporaryFiles() noexcept
{
    for (Slot& slot : slots) {
        if (slot.state.load() == Held) ::unlink(slot.path);
    }
}

void InstallTemporaryFileCleanup()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action = {};
        if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
        action = {};
        action.sa_handler = RemoveAndDie;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}
