// The help window's topic index: a pick list whose entries are the names of the topics the
// help file's index lists, read from the tables the help window holds while it runs.
#pragma once
#include "toolkit/paged_help.h"
#include "toolkit/pick_list.h"

namespace toolkit {

class HelpIndexList : public PickList {
public:
    explicit HelpIndexList(PagedHelpWindow* help) : help_(help) {}
    // " name " of index entry `index`; protected when it names no topic of the file.
    bool itemText(pc::Machine& m, int index, ItemText& text) override;

private:
    PagedHelpWindow* help_;
};

}  // namespace toolkit
