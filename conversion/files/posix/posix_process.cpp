// What a conversion on a POSIX system keeps for the whole process: the
// temporary files that a signal must remove, the signals' handler, and the
// standard descriptors found closed at the start.
#include "posix_files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// A few fixed slots: a signal handler may neither allocate nor lock.
enum SlotState : int { Free, Filling, Held };

struct Slot {
    std::atomic<int> state{Free};
    int folder = -1;
    char name[NAME_MAX + 1];
};

constexpr int kSlots = 8;
Slot slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free);

// Every catchable signal whose default action ends the program.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};

std::atomic<bool> closedAtStart[3];

// Removes every remembered file. Safe inside a signal handler.
void RemoveTemporaryFiles() noexcept
{
    for (Slot& slot : slots) {
        if (slot.state.load() == Held) ::unlinkat(slot.folder, slot.name, 0);
    }
}

// Runs with the other ending signals blocked on this thread. The signal is
// then raised again with its default action, and ends the program once
// unblocked. Not SA_RESETHAND: that would bring the default action back at
// once, and a second signal delivered to another thread would end the
// program before the file is gone.
void RemoveAndEnd(int signal)
{
    RemoveTemporaryFiles();
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
    sigset_t self;
    sigemptyset(&self);
    sigaddset(&self, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &self, nullptr);
}

} // namespace

void RememberTemporaryFile(int folder, const char* name)
{
    if (std::strlen(name) > NAME_MAX) return;
    for (Slot& slot : slots) {
        int expected = Free;
        if (!slot.state.compare_exchange_strong(expected, Filling)) continue;
        slot.folder = folder;
        std::strcpy(slot.name, name);
        slot.state.store(Held);
        return;
    }
}

void ForgetTemporaryFile(int folder, const char* name)
{
    for (Slot& slot : slots) {
        if (slot.state.load() == Held && slot.folder == folder && std::strcmp(name, slot.name) == 0) {
            slot.state.store(Free);
            return;
        }
    }
}

bool StandardDescriptorWasClosed(int fd)
{
    return fd >= 0 && fd < 3 && closedAtStart[fd].load();
}

void PrepareProcess()
{
    // Opened in order, each takes the lowest free number: the closed one.
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) == fd) closedAtStart[fd] = true;
    }

    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : kEndingSignals) sigaddset(&ending, signal);
    for (const int signal : kEndingSignals) {
        struct sigaction action = {};
        // A signal ignored by whoever started the program stays ignored.
        if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
        action = {};
        action.sa_handler = RemoveAndEnd;
        action.sa_mask = ending;
        ::sigaction(signal, &action, nullptr);
    }
    // Past a file-size limit a write fails with EFBIG, and says so.
    std::signal(SIGXFSZ, SIG_IGN);
}
