// Help files from arbitrary bytes, read by the paged help window through the PC's DOS: the
// window opens or refuses the file, shows the index and topics, turns their pages and
// closes again, whatever the header, tables, names and packed texts hold.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/blocks.h"
#include "pc/boot.h"
#include "pc/image_heap.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "toolkit/command_processor.h"
#include "toolkit/paged_help.h"
#include "toolkit/toolkit_data.h"

namespace {

using namespace toolkit;

struct Pc {
    std::string root;
    pc::Machine m;
    CommandProcessor* cp = nullptr;
    Pc() {
        char tmpl[] = "/tmp/fuzz-help-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        root = tmpl;
        pc::Settings s{};
        s.drives[2].hostDir = root;
        pc::boot(m, s);
        m.setDataSegment(pc::Segment(0x2000));
        initToolkit(m, pc::ImageHeap::create(m.mem(), 0x30000, 0x90000));
        const config::BlockInfo& b = config::block(config::BlockId::HelpKeys);
        cp = CommandProcessor::create(m, b.data, b.area, config::key_option::FoldControl);
        if (!cp) std::abort();
    }
    ~Pc() { std::filesystem::remove_all(root); }
};

Pc& thePc() {
    static Pc* p = new Pc();
    static const bool cleanup = (std::atexit([] { delete p; }), true);
    (void)cleanup;
    return *p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Pc& p = thePc();
    std::ofstream(p.root + "/EDIT.HLP", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    auto* w = make<PagedHelpWindow>(p.m);
    if (!w) std::abort();
    const ColorSet colors = config::colorRecord().Help;
    if (w->create(p.m, "EDIT.HLP", Rect{9, 10, 17, 71}, colors, wopt::Framed | wopt::Clear, p.cp,
                  hopt::TopicIndex | hopt::History) == 0) {
        // The index, the first topics and a topic number from the file's own bytes, each
        // shown and run over its pages until the stream of commands runs out.
        uint16_t topics[] = {0, 1, 2, 3, uint16_t(size > 5 ? data[4] | data[5] << 8 : 0)};
        for (uint16_t t : topics) {
            if (w->showTopic(p.m, t) != 0) continue;
            p.cp->clearStream();
            for (uint8_t c : {config::cmd::PageDown, config::cmd::PageDown, config::cmd::PageUp, config::cmd::Quit})
                p.cp->pushCommand(c);
            w->process(p.m);
        }
    }
    w->release(p.m);
    delete w;
    p.cp->clearStream();
    return 0;
}
