#include "shell/recovery.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "dosapi/dos_calls.h"
#include "editor/edwin.h"
#include "editor/text_file.h"
#include "pc/dos/owner_files.h"
#include "shell/shell.h"
#include "toolkit/string_utils.h"

namespace shell {

namespace {

constexpr size_t kNameMax = 79;  // what a DOS call's path buffer holds
constexpr uint32_t kHeapBuffer = 4096;
constexpr uint16_t kPathNotFound = 0x03;

// Characters DOS refuses in a name, besides the controls.
bool refusedInName(unsigned char c) {
    return c < 0x20 || std::string_view(" \"*+,./:;<=>?[\\]|").find(char(c)) != std::string_view::npos;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = toolkit::str::upper(c);
    return out;
}

std::string withoutExtension(std::string_view name) {
    size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// A buffer in the PC's memory for writing: from the heap, else the shell's small one.
struct WriteBuffer {
    WriteBuffer(pc::ImageHeap& heap, Shell& sh) : heap_(heap) {
        if (heap.largestFree() >= kHeapBuffer) data = static_cast<uint8_t*>(heap.allocate(kHeapBuffer));
        if (data) {
            size = kHeapBuffer;
        } else {
            data = sh.recoveryBuffer;
            size = sizeof sh.recoveryBuffer;
            owned_ = false;
        }
    }
    ~WriteBuffer() {
        if (owned_) heap_.release(data, size);
    }
    WriteBuffer(const WriteBuffer&) = delete;
    WriteBuffer& operator=(const WriteBuffer&) = delete;
    uint8_t* data = nullptr;
    uint32_t size = 0;

private:
    pc::ImageHeap& heap_;
    bool owned_ = true;
};

// Creates `name` only when no file has it. DOS 2 has no such call: there the name is checked
// first, the best that DOS offers, and an owner file's refusal of a link at the name (path
// not found, in a directory that is there) also means the name is taken.
dosapi::Result createFresh(pc::Machine& m, pc::Far name, bool directoryThere) {
    if (dosapi::version(m).atLeast(3)) return dosapi::createNew(m, name, pc::dos::ownerfile::kAttributeBit);
    dosapi::Result a = dosapi::attributes(m, name);
    if (a.ok()) return dosapi::Result{dosapi::error::FileExists, 0};  // a file or a directory
    dosapi::Result c = dosapi::create(m, name, pc::dos::ownerfile::kAttributeBit);
    if (c.error == kPathNotFound && directoryThere) return dosapi::Result{dosapi::error::FileExists, 0};
    return c;
}

// The directory part of a recovery name ("" the current one, "D:" a drive's) is there.
bool directoryThere(pc::Machine& m, Shell& sh, const std::string& directory) {
    if (directory.empty() || directory.back() == ':') return true;
    std::string path = directory;
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    dosapi::Result a = dosapi::attributes(m, dosapi::putName(m, sh.recoveryName.text, path));
    return a.ok() && (a.value & dosapi::attr::Directory);
}

struct Written {
    uint16_t error = 0;
    std::string file;
};

// The text into the first free recovery name in `directory`. A failed write removes the
// file, so that nothing partial passes for a recovery file; an end of the notice's time
// (an exception out of a wait) does the same on its way through.
Written writeIn(pc::Machine& m, Shell& sh, const std::string& directory, const std::string& base) {
    editor::Edwin& ed = *sh.edwin;
    bool there = !dosapi::version(m).atLeast(3) && directoryThere(m, sh, directory);
    for (int n = 0; n < kRecoveryNames; ++n) {
        std::string name = directory + base + "." + recoveryExtension(n);
        if (name.size() > kNameMax) return Written{kPathNotFound, {}};
        pc::Far nameFar = dosapi::putName(m, sh.recoveryName.text, name);
        dosapi::Result c = createFresh(m, nameFar, there);
        // Taken, by a file or by a directory (which DOS refuses as access denied).
        if (c.error == dosapi::error::FileExists || (!c.ok() && dosapi::attributes(m, nameFar).ok())) continue;
        if (!c.ok()) return Written{c.error, {}};
        uint16_t handle = uint16_t(c.value);
        uint16_t error = 0;
        try {
            WriteBuffer buf(ed.heap(), sh);
            error =
                editor::writeLines(m, ed.text(), handle, buf.data, buf.size, ed.testOption(editor::opt::EntabOnSave),
                                   unsigned(ed.tabSize()), ed.textFormat());
        } catch (...) {
            dosapi::close(m, handle);
            dosapi::remove(m, dosapi::putName(m, sh.recoveryName.text, name));
            throw;
        }
        dosapi::Result closed = dosapi::close(m, handle);
        if (!error && !closed.ok()) error = closed.error;
        if (!error) return Written{0, name};
        dosapi::remove(m, dosapi::putName(m, sh.recoveryName.text, name));
        return Written{error, {}};
    }
    return Written{dosapi::error::FileExists, {}};
}

bool sameDirectory(std::string_view a, std::string_view b) {
    auto norm = [](std::string_view s) {
        std::string u = upper(s);
        while (u.size() > 3 && (u.back() == '\\' || u.back() == '/')) u.pop_back();
        return u;
    };
    return norm(a) == norm(b);
}

}  // namespace

std::string recoveryExtension(int n) {
    if (n <= 0) return "SAV";
    if (n < 10) return "SA" + std::to_string(n);
    return "S" + std::to_string(n);
}

bool isRecoveryExtension(std::string_view ext) {
    std::string u = upper(ext);
    for (int n = 0; n < kRecoveryNames; ++n)
        if (u == recoveryExtension(n)) return true;
    return false;
}

bool needsListedName(std::string_view textName) {
    std::string base = withoutExtension(toolkit::str::fileNamePart(textName));
    return std::any_of(base.begin(), base.end(), [](char c) { return refusedInName(static_cast<unsigned char>(c)); });
}

RecoveryStem recoveryStem(std::string_view textName, std::string_view listedName) {
    while (!textName.empty() && textName.front() == ' ') textName.remove_prefix(1);
    while (!textName.empty() && textName.back() == ' ') textName.remove_suffix(1);
    RecoveryStem stem;
    stem.directory = upper(toolkit::str::directoryPart(textName));
    // A name DOS could open but not create anew ("MY NOTES.TXT") goes by the name DOS lists;
    // any other is cut to 8 characters as DOS cuts it.
    bool listed = !listedName.empty() && needsListedName(textName);
    std::string base = withoutExtension(listed ? listedName : toolkit::str::fileNamePart(textName));
    for (char c : upper(base))
        if (stem.base.size() < 8) stem.base += refusedInName(static_cast<unsigned char>(c)) ? '_' : c;
    if (stem.base.find_first_not_of('_') == std::string::npos) stem.base = "NONAME";
    return stem;
}

namespace {
constexpr uint8_t kCriticalVector = 0x24;
constexpr uint8_t kCriticalFail = 3;  // DOS 3.0 and later

// A disk that asks (a diskette drive not ready, a write-protected disk) is answered Fail: the
// call reports its error and the next place is tried, rather than waiting for a key nobody
// presses until the notice's time is up.
void failCriticalError(pc::Machine&, pc::Regs& r) { r.a.setL(kCriticalFail); }
}  // namespace

RecoveryResult writeRecoveryFile(pc::Machine& m, Shell& sh) {
    std::optional<pc::ScopedVectorHook> critical;
    // DOS 2 knows no Fail (it would read as Abort and end the program): its handler stays.
    if (dosapi::version(m).atLeast(3))
        critical.emplace(m, dosapi::farOf(m, &sh.recoveryCriticalHook), kCriticalVector,
                         dosapi::farOf(m, sh.recoveryCriticalEntry),
                         pc::CodeRef{m.code().define("MORVA recovery critical error", {failCriticalError}), 0});
    std::string_view textName = sh.currentName.view();
    std::string listed;
    if (needsListedName(textName)) {
        pc::Far nameFar = dosapi::putName(m, sh.recoveryName.text, textName);
        listed = dosapi::listedName(m, nameFar, &sh.recoveryFind);
    }
    RecoveryStem stem = recoveryStem(textName, listed);
    RecoveryResult out;
    Written here = writeIn(m, sh, stem.directory, stem.base);
    if (!here.error) {
        out.status = RecoveryResult::Status::Written;
        out.file = here.file;
        return out;
    }
    out.error = here.error;
    std::optional<std::string> home = dosapi::environmentValue(m, "HOME");
    out.homeReachable = home && !home->empty();
    if (!out.homeReachable) return out;
    std::string homeDir = *home;
    if (homeDir.back() != '\\') homeDir += '\\';
    // The file's own directory is the home directory: a second try there fails the same way.
    if (!stem.directory.empty() && sameDirectory(stem.directory, homeDir)) return out;
    Written there = writeIn(m, sh, homeDir, stem.base);
    if (there.error) {
        out.error = there.error;
        return out;
    }
    out.status = RecoveryResult::Status::WrittenInHome;
    out.file = there.file;
    return out;
}

std::string recoveryReport(const RecoveryResult& r, std::string_view textName, bool runOnce) {
    std::string text = std::string(runOnce ? "MORVA (run once)" : "MORVA (resident)") + ": the unsaved text of " +
                       (textName.empty() ? std::string("NONAME") : std::string(textName));
    std::string why(dosapi::errorText(r.error));
    switch (r.status) {
    case RecoveryResult::Status::Written: return text + " is in " + r.file;
    case RecoveryResult::Status::WrittenInHome:
        return text + " is in " + r.file + " (its own directory refused it: " + why + ")";
    case RecoveryResult::Status::NotWritten: break;
    }
    return text + " could not be saved (" + why + (r.homeReachable ? ")" : "; no home directory on the PC's drives)");
}

std::vector<std::string> recoveryFilesHere(pc::Machine& m, Shell& sh) {
    std::vector<std::string> files;
    pc::Far own = dosapi::dta(m);
    dosapi::setDta(m, dosapi::farOf(m, &sh.recoveryFind));
    pc::Far pattern = dosapi::putName(m, sh.recoveryName.text, "*.S*");
    for (dosapi::Result r = dosapi::findFirst(m, pattern, dosapi::attr::ReadOnly); r.ok(); r = dosapi::findNext(m)) {
        std::string name(sh.recoveryFind.name, strnlen(sh.recoveryFind.name, sizeof sh.recoveryFind.name));
        size_t dot = name.rfind('.');
        if (dot != std::string::npos && isRecoveryExtension(std::string_view(name).substr(dot + 1)))
            files.push_back(name);
    }
    dosapi::setDta(m, own);
    std::sort(files.begin(), files.end());
    return files;
}

std::string recoveryFilesLine(const std::vector<std::string>& files) {
    if (files.empty()) return {};
    constexpr size_t kNamed = 3;  // the line stays one screen line
    std::string line = files.size() == 1 ? "Unsaved text was kept in " : "Unsaved texts were kept in ";
    size_t named = files.size() > kNamed + 1 ? kNamed : files.size();
    for (size_t i = 0; i < named; ++i) {
        if (i) line += i + 1 == files.size() ? " and " : ", ";
        line += files[i];
    }
    if (named < files.size()) line += " and " + std::to_string(files.size() - named) + " more";
    return line;
}

}  // namespace shell
