// One typed character with the view update that follows it, in the editor window on a
// headless PC (video memory written through the toolkit), in the middle of a 400 KB text.
#include <benchmark/benchmark.h>

#include "config/blocks.h"
#include "editor/edwin.h"
#include "editor_bench.h"
#include "pc/boot.h"
#include "pc/settings.h"
#include "toolkit/command_processor.h"
#include "toolkit/toolkit_data.h"

namespace {

using namespace editor;
using namespace editor::bench;

void BM_TypeOneCharacter(benchmark::State& state) {
    pc::Machine m;
    pc::Settings s;
    s.emsKb = 0;
    pc::boot(m, s);
    m.setDataSegment(pc::Segment(0x2000));
    pc::ImageHeap& heap = pc::ImageHeap::create(m.mem(), 0x30000, 0xA8000);
    toolkit::initToolkit(m, heap);
    const config::BlockInfo& b = config::block(config::BlockId::EditorKeys);
    auto* cp = toolkit::CommandProcessor::create(m, b.data, b.area, config::key_option::FoldControl);
    auto* shared = new (heap.allocate(sizeof(EdShared))) EdShared();
    Edwin* ed = Edwin::init(m, toolkit::Rect{5, 2, 23, 79}, config::colorRecord().Editor, 0x0507,
                            opt::Initial | opt::WordWrap, cp, *shared, 8, "*");
    std::vector<std::string> lines = splitLines(sampleText());
    lines.resize(2000);  // what a conventional-memory heap holds besides the screen
    LineStore st(heap);
    for (const std::string& l : lines) {
        auto* text = const_cast<LineList*>(&ed->text());
        text->insertBefore(text->last, st.create(l));
    }
    ed->gotoLine(1000, 1);
    ed->draw(m);
    ed->execute(m, cmd::InsertLine);
    ed->updateView(m);
    int typed = 0;
    for (auto _ : state) {
        ed->execute(m, cmd::Char, 'k');
        ed->updateView(m);
        if (++typed == 60) {
            state.PauseTiming();
            ed->execute(m, cmd::LineStart);
            ed->execute(m, cmd::DelEol);
            ed->updateView(m);
            typed = 0;
            state.ResumeTiming();
        }
    }
    state.counters["free_heap"] = double(ed->freeHeap());
    ed->release(m);
}
BENCHMARK(BM_TypeOneCharacter)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
