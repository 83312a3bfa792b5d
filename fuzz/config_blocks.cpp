// Configuration blocks found in an executable image made of arbitrary bytes: each block is
// located by its identification string, and whatever values the patched bytes give are read
// as the programs read them (options, default file mask) or unpacked into MORINST's key
// assignments, checked for conflicts and packed back into the block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "config/blocks.h"
#include "config/records.h"
#include "installer/key_set.h"

namespace {

// The image: the input's bytes, then each block's identification string and as much of the
// input again as the block is long; the input's first byte picks which blocks appear twice.
std::vector<uint8_t> imageFrom(std::span<const uint8_t> in) {
    std::vector<uint8_t> image(in.begin(), in.end());
    const uint8_t twice = in.empty() ? 0 : in[0];
    int n = 0;
    for (const config::BlockInfo& b : config::blocks()) {
        for (int copy = 0; copy < (twice >> (n % 8) & 1 ? 2 : 1); ++copy) {
            image.insert(image.end(), b.ident.begin(), b.ident.end());
            for (size_t i = 0; i < b.data.size(); ++i)
                image.push_back(in.empty() ? 0 : in[(i + size_t(n) * 7) % in.size()]);
        }
        ++n;
    }
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image = imageFrom({data, size});
    for (const config::BlockInfo& b : config::blocks()) {
        const config::BlockLocation at = config::locate(image, b.id);
        if (at.count == 0) std::abort();  // every block was put into the image
        if (at.dataOffset + b.data.size() > image.size()) std::abort();
        std::vector<uint8_t> bytes(image.begin() + long(at.dataOffset),
                                   image.begin() + long(at.dataOffset + b.data.size()));
        if (b.id == config::BlockId::Config) {
            config::ConfigRecord c;
            std::memcpy(&c, bytes.data(), sizeof c);
            (void)config::editorOptions(c, 0);
            if (config::defaultFileSpec(c).size() > 79) std::abort();
        } else if (b.area != 0) {
            auto* a = new installer::KeyAssignments();
            installer::unpack(*a, bytes, b.area);
            installer::checkConflicts(*a);
            std::vector<uint8_t> packed(bytes.size(), 0xEE);
            installer::pack(*a, packed, b.area);
            delete a;
        }
    }
    return 0;
}
