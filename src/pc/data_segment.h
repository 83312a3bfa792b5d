// Switching the machine's instance data segment for a stretch of code: what an entry does on
// the way in (the machine switches to the entry's segment) and what a resident program does
// before calling into its own instance from someone else's interrupt.
#pragma once
#include "pc/machine.h"

namespace pc {

// Makes `ds` the current data segment and puts the previous one back when the scope ends,
// also when it unwinds.
class DataSegmentScope {
public:
    DataSegmentScope(Machine& m, Segment ds) : m_(m), saved_(m.dataSegment()) { m.setDataSegment(ds); }
    ~DataSegmentScope() { m_.setDataSegment(saved_); }
    DataSegmentScope(const DataSegmentScope&) = delete;
    DataSegmentScope& operator=(const DataSegmentScope&) = delete;
    Segment saved() const { return saved_; }

private:
    Machine& m_;
    Segment saved_;
};

}  // namespace pc
