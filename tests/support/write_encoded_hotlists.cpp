// Writes each language's hotlist into DIR, in UTF-8 (NAME.utf8.hotlist) and
// in each of its encodings (NAME.ENCODING.hotlist), for tests that are not
// written in C++.
#include <cstdio>
#include <fstream>
#include <string>

#include "hotlists_in_encodings.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_encoded_hotlists DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir + "/" + name + ".hotlist", std::ios::binary) << bytes;
    };
    for (const encoded::Language& language : encoded::Languages()) {
        std::string name = language.name;
        for (char& c : name)
            if (c == ' ') c = '-';
        const std::string hotlist = encoded::HotlistOf(language.names);
        write(name + ".utf8", hotlist);
        for (const Encoding encoding : language.encodings) write(name + "." + std::string(EncodingName(encoding)), encoded::Encode(hotlist, encoding));
    }
    return 0;
}
