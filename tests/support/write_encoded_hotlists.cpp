// Writes each language's hotlist into DIR, in UTF-8 (NAME.utf8.hotlist) and
// in each of its encodings (NAME.ENCODING.hotlist), for tests that are not
// written in C++. Then the country names of each language of real_text.h,
// 30 links in each of its encodings, each with its own UTF-8 twin
// (Real-LOCALE-in-ENCODING.utf8.hotlist).
#include <cstdio>
#include <fstream>
#include <string>

#include "hotlists_in_encodings.h"
#include "real_text.h"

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
    for (const real_text::Language& language : real_text::Languages()) {
        const std::vector<std::string> names = real_text::CountryNames(language.locale);
        for (const Encoding encoding : language.encodings) {
            const std::string hotlist = real_text::HotlistOf(names, 30, encoding);
            const std::string name = "Real-" + std::string(language.locale) + "-in-" + std::string(EncodingName(encoding));
            write(name + ".utf8", hotlist);
            write(name + "." + std::string(EncodingName(encoding)), encoded::Encode(hotlist, encoding));
        }
    }
    return 0;
}
