// A program file of arbitrary bytes, as EXEC reads it: the format its first bytes give, the
// section table and initialised data of a host executable, the identification block and, in
// that data, the settings blocks a program would take from it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "config/blocks.h"
#include "pc/dos/program_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = memfd_create("program", MFD_CLOEXEC);
    if (fd < 0) return 0;
    for (size_t done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += size_t(n);
    }
    (void)pc::dos::fileFormat(fd);
    pc::dos::ProgramImage image;
    const pc::dos::Error e = pc::dos::readProgramImage(fd, image);
    close(fd);
    if (e != pc::dos::Error::None) {
        if (e != pc::dos::Error::BadFormat && e != pc::dos::Error::ReadFault) std::abort();
        return 0;
    }
    if (image.name.empty() || image.name.size() > 12) std::abort();
    size_t total = 0;
    for (const std::vector<uint8_t>& section : image.data) {
        total += section.size();
        config::BlockImage blocks;
        if (config::findBlocks(section, blocks)) {
            // What was taken lies in the section, starting with the first identification string.
            const auto ident = config::block(config::BlockId::Config).ident;
            if (std::memcmp(&blocks, ident.data(), ident.size()) != 0) std::abort();
        }
    }
    if (total > size) std::abort();
    return 0;
}
