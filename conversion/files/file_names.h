#pragma once

// The names that both ports treat alike: the paths that name no file,
// and the name of the temporary file that is written beside the output.

#include <cstdint>
#include <string>

// Why a path names no file on any system, before the system is asked: it is
// empty, or it holds a NUL, where a system's names end. Each port says
// so in its system's own words.
enum class UnusablePath { No, Empty, HoldsNul };
UnusablePath WhyUnusable(const std::string& path);

// How one try at taking a temporary name went.
enum class NameTry { Taken, InUse, Failed };

// A fresh temporary name: ".velvane-" and six letters or digits mixed from
// the clock, a count of the calls and the process's number, so that two
// calls, in one process or two, rarely draw the same; the tries below see
// to the rest. Short and of its own, so that it fits in a folder wherever
// the output's name does.
std::string TemporaryName(std::uint64_t process);

// Offers take fresh temporary names until it takes one or fails for another
// reason than the name being in use, a hundred at the most. process is the
// system's number for this process. True once a name is taken.
template <typename Take>
bool TakeTemporaryName(std::uint64_t process, Take&& take)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const NameTry result = take(TemporaryName(process));
        if (result != NameTry::InUse) return result == NameTry::Taken;
    }
    return false;
}
