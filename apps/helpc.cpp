// helpc: compiles help source text into a help file.  Usage: helpc <source> <output>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "helpc/help_compiler.h"

// Exit status 2 means wrong usage, 1 a failed read, parse or write.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: helpc <help source> <help file>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "helpc: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream ss;
    // An empty source inserts nothing here, so ss.str() is empty and parse answers with its "no
    // topics" error.
    ss << in.rdbuf();
    std::string error;
    auto src = helpc::parse(ss.str(), error);
    if (!src) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    auto bytes = helpc::compile(*src);
    // Writing beside the target and renaming at the end keeps an existing help file in place until
    // the new bytes are written.
    std::string tmp = std::string(argv[2]) + ".tmp";
    {
        // The block closes the stream before the rename, because buffered bytes may reach the file
        // only on close.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::cerr << "helpc: cannot write " << tmp << "\n";
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::cerr << "helpc: cannot replace " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
