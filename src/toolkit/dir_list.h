// The directory list: a pick list of the drives, subdirectories and files of a directory,
// read through DOS find first/next. Enter on a drive lists that drive's current directory,
// on a directory lists it with the same name pattern ("..": the parent), and on a file ends
// with command 3 and the file's full path. Errors are reported through the window's error
// routine and end the list with command 5.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dosapi/dos_calls.h"
#include "toolkit/counted_string.h"
#include "toolkit/pick_list.h"

namespace toolkit {

// Directory-list option bits.
namespace dlopt {
constexpr uint16_t UpperDirs = 0x0001;     // directory names in upper case (else lower)
constexpr uint16_t UpperFiles = 0x0002;    // file names in upper case
constexpr uint16_t CursorOnFile = 0x0008;  // the cursor starts on the first file
constexpr uint16_t AllDirs = 0x0010;       // every subdirectory is listed, whatever the mask
constexpr uint16_t Drives = 0x0040;        // the other drives are listed and can be changed to
constexpr uint16_t FullMask = 0x8000;      // the header shows the full mask, not only the pattern
constexpr uint16_t Default = CursorOnFile;
}  // namespace dlopt

namespace err {
constexpr uint16_t DirBase = 20000;  // + the DOS error of a directory read
constexpr uint16_t DirFileNotFound = 20002;
constexpr uint16_t DirPathNotFound = 20003;
constexpr uint16_t DirInvalidDrive = 20015;
constexpr uint16_t DirNoMatch = 20018;
constexpr uint16_t DirNotReady = 20152;
constexpr uint16_t DirTooMany = 22200;
}  // namespace err

#pragma pack(push, 1)
// One listed entry.
struct DirEntry {
    static constexpr uint8_t kDrive = 0xF0;  // attribute of a drive entry
    uint8_t attribute;
    uint32_t time;  // DOS time (low word) and date (high word)
    uint32_t size;
    CountedString<12> name;  // "C:" for a drive
    bool isDrive() const { return attribute == kDrive; }
    bool isDirectory() const { return !isDrive() && (attribute & dosapi::attr::Directory); }
};
#pragma pack(pop)
static_assert(sizeof(DirEntry) == 22);
static_assert(offsetof(DirEntry, time) == 1);
static_assert(offsetof(DirEntry, size) == 5);
static_assert(offsetof(DirEntry, name) == 9);

class DirList : public PickList {
public:
    static constexpr int kEntryWidth = 22;
    static constexpr uint32_t kMaxMemory = 65521;
    static constexpr int kBytesPerEntry = 46;  // the record, its display text, its place in the sort
    static constexpr int kHeaderRoom = 28;

    ~DirList() override;
    // A list over `textArea` with `memory` bytes of the image heap for entries (0: all that
    // is free now; at most 65521): (memory / 46) - 1 entries. Entries are drawn 22 cells
    // wide with one blank on each side.
    uint16_t create(pc::Machine& m, Rect textArea, const ColorSet& colors, uint16_t windowOptions,
                    CommandProcessor* processor, uint32_t memory, uint16_t listOptions = 0,
                    uint16_t dirOptions = dlopt::Default);
    void release(pc::Machine& m) override;

    uint16_t dirOptions() const { return dirOptions_; }
    void setDirOptions(uint16_t o) { dirOptions_ = o; }
    int capacity() const { return capacity_; }

    // Lists a mask (upper-cased, at most 79 characters; empty = "*.*" in the current
    // directory; a name without wildcards that is a directory lists it with "*.*") with the
    // files of these attributes. Returns 0 or the error, which was also reported.
    uint16_t setMask(pc::Machine& m, std::string_view mask, uint8_t attributes = dosapi::attr::All);
    // The directory listed ("C:\DIR\"), the pattern ("*.TXT") and the two together.
    std::string_view directory() const { return dir_.view(); }
    std::string_view pattern() const { return pattern_.view(); }
    CountedString<79> fullMask() const;

    // Runs the list; 3 ends it on a file, with path() set.
    uint8_t process(pc::Machine& m) override;
    // The chosen file: the directory and the name, upper case.
    std::string_view path() const { return path_.view(); }
    // The code of the last error reported (0 when the last listing succeeded).
    uint16_t lastError() const { return lastError_; }

    int entryCount() const { return count(); }
    const DirEntry& entry(int index) const;  // 1-based, in display order
    bool itemText(pc::Machine& m, int index, ItemText& text) override;

private:
    struct Slot {
        DirEntry entry;
        char text[kEntryWidth];
    };
    uint16_t list(pc::Machine& m);
    uint16_t readDrives(pc::Machine& m);
    uint16_t readDirectories(pc::Machine& m);
    uint16_t readFiles(pc::Machine& m);
    uint16_t add(const dosapi::FindData& f);
    void addDrive(char letter);
    void format(Slot& s) const;
    void sortEntries();
    void updateHeader();
    uint16_t report(pc::Machine& m, uint16_t dosError);
    uint16_t resolve(pc::Machine& m, std::string_view mask);
    uint16_t currentDirOf(pc::Machine& m, char drive, CountedString<79>& out);
    bool isDirectory(pc::Machine& m, std::string_view path);
    uint16_t enter(pc::Machine& m, DirEntry e);

    Slot* slots_ = nullptr;  // capacity_ slots, then capacity_ sort indices
    uint16_t* order_ = nullptr;
    int capacity_ = 0;
    int used_ = 0;
    uint16_t dirOptions_ = dlopt::Default;
    uint8_t attributes_ = dosapi::attr::All;
    bool failed_ = false;
    uint16_t lastError_ = 0;
    CountedString<79> dir_;      // "C:\DIR\"
    CountedString<12> pattern_;  // "*.*"
    CountedString<79> path_;
    // DOS call buffers (this object lives in the image heap).
    dosapi::FindData find_{};
    dosapi::PathZ searchPattern_{};
    char cwd_[68] = {};
};

}  // namespace toolkit
