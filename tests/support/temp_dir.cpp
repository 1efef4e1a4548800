/*
 * Gives tests a folder of their own and simple whole-file reading and writing. Paths come in and
 * go out as plain strings and pass through Native and Utf8 at the edge of the filesystem library,
 * so the same test code serves Windows and POSIX. TempDir ties the folder's life to an object.
 */
#include "temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace {

// Paths are UTF-8 in the tests; Windows takes them as UTF-16, POSIX as they are.
std::filesystem::path Native(const std::string& path)
{
#ifdef _WIN32
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
#else
    return path;
#endif
}

std::string Utf8(const std::filesystem::path& path)
{
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

} // namespace

TempDir::TempDir()
{
    // A name no other test run holds: create_directory fails on a taken one.
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / ("velvane-test-" + std::to_string(random()));
        // create_directory returns false where a folder of that name already exists, which is
        // worth another try; other failures throw.
        if (std::filesystem::create_directory(candidate)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
            path_ = Utf8(candidate);
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Restores the owner's rights first, as a test may have taken them from the folder and it
    // could not be emptied then. Errors are ignored because a destructor must not throw.
    std::filesystem::permissions(Native(path_), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(Native(path_), ignored);
}

std::string TempDir::File(std::string_view name) const
{
    return path_ + "/" + std::string(name);
}

void WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed too, so this one check covers both steps.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(Native(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    // Looks at a link itself, not its target, so a dangling link counts as existing.
    return std::filesystem::symlink_status(Native(path), error).type() !=
           std::filesystem::file_type::not_found;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Native(folder)))
        names.push_back(Utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}
