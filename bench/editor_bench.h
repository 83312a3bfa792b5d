// Shared pieces of the editor benchmarks: a 400 KB text, an engine over an image heap large
// enough to hold it, and plain C++ lines of the same bytes to compare with.
#pragma once
#include <chrono>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "editor/edwin_core.h"
#include "pc/image_heap.h"
#include "pc/machine.h"

namespace editor::bench {

constexpr size_t kTextBytes = 400 * 1024;
// A 400 KB text does not fit a 640 KB PC with a record of pointers per line, so the heap
// of the benchmarks also takes the memory above it (nothing draws or maps pages there).
constexpr uint32_t kHeapBegin = 0x10000;
constexpr uint32_t kHeapEnd = 0xF0000;

// Paragraphs of words in lines of at most `width` characters, a blank line after every
// eighth, with CR LF line ends: kTextBytes in all.
inline std::string sampleText(size_t width = 70) {
    static const char* words[] = {"editor",    "line",     "block",  "marker", "search", "text", "window",
                                  "memory",    "the",      "of",     "and",    "a",      "to",   "in",
                                  "paragraph", "reformat", "cursor", "column", "file",   "save"};
    std::string out, line;
    uint32_t seed = 12345;
    int lines = 0;
    while (out.size() < kTextBytes) {
        seed = seed * 1103515245u + 12345u;
        const char* w = words[(seed >> 16) % 20];
        if (line.size() + 1 + std::char_traits<char>::length(w) > width) {
            out += line + "\r\n";
            line.clear();
            if (++lines % 8 == 0) out += "\r\n";
        }
        if (!line.empty()) line += ' ';
        line += w;
    }
    out.resize(kTextBytes - 2);
    while (!out.empty() && (out.back() == '\r' || out.back() == ' ')) out.pop_back();
    out += "\r\n";
    return out;
}

// The lines of a CR LF text.
inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> v;
    size_t at = 0;
    while (at < text.size()) {
        size_t cr = text.find('\r', at);
        if (cr == std::string::npos) cr = text.size();
        v.emplace_back(text, at, cr - at);
        at = cr + 2;
    }
    return v;
}

// The engine with no window around it: the view draws nowhere.
class BenchEd : public EdwinCore {
public:
    using EdwinCore::text_;
};

struct Engine {
    explicit Engine(pc::Machine& m, uint32_t begin = kHeapBegin, uint32_t end = kHeapEnd) {
        heap = &pc::ImageHeap::create(m.mem(), begin, end);
        shared = new (heap->allocate(sizeof(EdShared))) EdShared();
        ed = new (heap->allocate(sizeof(BenchEd))) BenchEd();
        ed->initCore(*heap, *shared, 78, 19, opt::Initial | opt::WordWrap, EdColours{}, 8, "*");
    }
    ~Engine() { ed->doneCore(); }
    // Replaces the text by these lines and an empty final line.
    void setLines(const std::vector<std::string>& lines) {
        ed->clearText();
        LineStore st(*heap);
        for (const std::string& s : lines) ed->text_->insertBefore(ed->text_->last, st.create(s));
        ed->gotoLine(1, 1);
    }
    pc::ImageHeap* heap;
    EdShared* shared;
    BenchEd* ed;
};

inline double nsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace editor::bench
