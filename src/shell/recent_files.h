// The recent-files list (the last five names given to the editor, newest first) and the
// " FILES " pick list that shows it.
#pragma once
#include <string_view>

#include "pc/machine.h"
#include "toolkit/counted_string.h"
#include "toolkit/pick_list.h"

namespace shell {

class Shell;

struct RecentFiles {
    static constexpr int kCount = 5;
    toolkit::CountedString<79> names[kCount];

    // Entries 1..4 move down (the fifth is dropped) and `name` becomes the first. The same
    // name may stand in several entries.
    void push(std::string_view name);
    // 1-based.
    std::string_view entry(int index) const { return names[index - 1].view(); }
};

class FilePickList : public toolkit::PickList {
public:
    static constexpr int kItemWidth = 12;

    // One column of five items over columns 4-15, rows 6-10, framed (frame rows 5 and 11),
    // in the editor colour set, with the header " FILES ".
    uint16_t create(pc::Machine& m, RecentFiles& list, toolkit::CommandProcessor* keys);
    // Shows the file-name part of each entry; empty entries after the first are protected.
    bool itemText(pc::Machine& m, int index, toolkit::ItemText& text) override;

private:
    RecentFiles* list_ = nullptr;
};

// Creates the pick list of the shell at start-up; on failure writes "Failed to Init File
// Pick List" to the console and stops the program.
void createFilePickList(pc::Machine& m, Shell& sh);
// Lets the user choose an entry and loads it (report-missing false), then removes the list.
// A failed load with a pending editor error is fatal ("Error reading " + the entry).
void runFilePickList(pc::Machine& m, Shell& sh);

}  // namespace shell
