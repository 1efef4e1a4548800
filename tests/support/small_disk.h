#pragma once

#include <string>
#include <sys/mount.h>
#include <sys/stat.h>

// A tiny tmpfs mounted at a fresh folder, so that a test can fill a disk or
// run out of its inodes (inodes 0: as many as the kernel gives). Mounting
// needs privileges; Mounted() says whether it worked.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, std::size_t bytes, std::size_t inodes = 0) : folder_(folder)
    {
        ::mkdir(folder.c_str(), 0755);
        std::string options = "size=" + std::to_string(bytes);
        if (inodes > 0) options += ",nr_inodes=" + std::to_string(inodes);
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk()
    {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};
