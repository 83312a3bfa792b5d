// Loading, saving with backups, printing, reading and writing blocks, the file commands.
#include "editor/edwin_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dosapi/dos_calls.h"
#include "editor/move.h"
#include "editor/text_file.h"
#include "editor/text_util.h"
#include "pc/dos/owner_files.h"
#include "toolkit/string_utils.h"

namespace editor {

namespace {

using Name = Counted<79>;

Name upper(std::string_view s) {
    Name n;
    n = s;
    for (unsigned i = 0; i < n.len; ++i) n.chars[i] = char(upCase(uint8_t(n.chars[i])));
    return n;
}

// A file buffer in the heap, or the window's small one when the heap has no room.
struct FileBuffer {
    FileBuffer(pc::ImageHeap& heap, uint8_t* small, uint32_t smallSize, bool leaveRoom) : heap_(heap) {
        uint32_t largest = heap.largestFree();
        if (largest >= kFileBuffer + kReserve) size = kFileBuffer;
        else if (largest > 6144) size = (leaveRoom ? largest / 2 : largest) & ~7u;
        if (size) data = static_cast<uint8_t*>(heap.allocate(size));
        if (!data) {
            data = small;
            size = smallSize;
            owned_ = false;
        }
    }
    ~FileBuffer() {
        if (owned_) heap_.release(data, size);
    }
    uint8_t* data = nullptr;
    uint32_t size = 0;

private:
    pc::ImageHeap& heap_;
    bool owned_ = true;
};

}  // namespace

// --- loading ---------------------------------------------------------------------------

namespace {
// A line read from a file as it goes into the text: a lone blank is an empty line, the high
// bits are stripped and tabs expanded as the options ask; `cut` is set when expanding cut it.
std::string_view loadedLine(Counted<255>& raw, Counted<255>& expanded, bool stripHigh, bool detab, int tabSize,
                            bool& cut) {
    if (raw.len == 1 && raw.chars[0] == ' ') raw.len = 0;
    if (stripHigh)
        for (unsigned i = 0; i < raw.len; ++i) raw.chars[i] &= 0x7F;
    std::string_view text = raw;
    if (detab && text.find('\t') != text.npos) {
        if (!toolkit::str::expandTabs(expanded, text, tabSize)) cut = true;
        text = expanded;
    }
    return text;
}
}  // namespace

bool EdwinCore::readLines(pc::Machine& m, TextReader& rd, const Counted<79>& name, int32_t& cutLines) {
    char msg[120];
    LineStore st = store();
    Counted<255> raw, line;
    bool cut = false;
    for (;;) {
        TextReader::Status s = rd.next(raw, cut);
        if (s == TextReader::End) {
            setFileName(name);
            unixLineEnds_ = rd.lineFeedEnds();
            return true;
        }
        if (s == TextReader::Error) {
            std::snprintf(msg, sizeof msg, "Error reading %.*s", int(name.len), name.chars);
            reportError(m, err::Reading, msg);
            unixLineEnds_ = rd.lineFeedEnds();
            return false;
        }
        std::string_view text =
            loadedLine(raw, line, testOption(opt::StripHighBit), testOption(opt::DetabOnLoad), tabSize_, cut);
        if (cut) ++cutLines;
        if (EdLine* l = st.create(text, kReserve + 1)) {
            text_->insertBefore(text_->last, l);
            continue;
        }
        if (!testOption(opt::KeepPartial)) {
            reportError(m, err::OutOfMemoryFatal, "Out of memory");
            clearText();
            return false;
        }
        reportError(m, err::Memory, "Out of memory, keeping partial file");
        notWhole_ = name;
        setFileName(name);
        unixLineEnds_ = rd.lineFeedEnds();
        return true;
    }
}

bool EdwinCore::loadFile(pc::Machine& m, uint16_t handle, const Counted<79>& name, uint8_t* buffer, uint32_t size) {
    char msg[120];
    std::snprintf(msg, sizeof msg, "Loading %.*s...", int(name.len), name.chars);
    ShowMessage(m, msg);
    TextReader rd(m, handle, buffer, size);
    int32_t cutLines = 0;
    bool result = readLines(m, rd, name, cutLines);
    dosapi::close(m, handle);
    if (cutLines && result) notWhole_ = name;
    if (cutLines && text_->count > 1) {
        if (cutLines == 1) std::snprintf(msg, sizeof msg, "A line longer than 255 characters was cut");
        else std::snprintf(msg, sizeof msg, "%d lines longer than 255 characters were cut", int(cutLines));
        reportError(m, err::LinesCut, msg);
    }
    return result;
}

bool EdwinCore::load(pc::Machine& m, std::string_view nameIn, bool reportMissing) {
    Name name = upper(nameIn);
    char msg[120];
    // A name DOS refuses for any reason but a missing file (a directory, a file it may not
    // read, a path or drive that is not there) leaves the text as it is: it could not be
    // saved under that name either.
    dosapi::Result r = dosapi::open(m, dosapi::putName(m, dosName_[0], name), 0x00);
    if (!r.ok() && r.error != 2) {
        std::string_view why = dosapi::errorText(r.error);
        std::snprintf(msg, sizeof msg, "Error reading %.*s (%.*s)", int(name.len), name.chars, int(why.size()),
                      why.data());
        reportError(m, err::Reading, msg);
        return false;
    }
    clearText();
    notWhole_.len = 0;
    notWholeAsked_ = false;
    if (freeHeap() <= kReserve) {
        if (r.ok()) dosapi::close(m, uint16_t(r.value));
        reportError(m, err::Memory, "Not enough memory to load any file");
        return false;
    }
    bool result = false;
    {
        FileBuffer buf(*heap_, smallBuffer_, sizeof smallBuffer_, true);
        options_ |= opt::NameChanged;
        if (r.ok()) {
            result = loadFile(m, uint16_t(r.value), name, buf.data, buf.size);
        } else if (reportMissing) {  // a new file
            std::snprintf(msg, sizeof msg, "%.*s not found", int(name.len), name.chars);
            reportError(m, err::NotFound, msg);
        } else {
            setFileName(name);
            result = true;
        }
    }
    MoveCommands::fileTop(*this);
    clearBlock(true);
    options_ &= ~opt::Modified;
    ShowMessage(m, "");
    redrawAll_ = 1;
    return result;
}

// --- saving and printing ---------------------------------------------------------------

namespace {

// Copies the file `from` into the backup `to` (created, or emptied in place when it exists) through
// `buf`, a buffer in the PC's memory. 0, or the DOS error of the first call that failed.
uint16_t copyFile(pc::Machine& m, pc::Far from, pc::Far to, uint8_t* buf, uint32_t size) {
    dosapi::Result in = dosapi::open(m, from, 0x00);
    if (!in.ok()) return in.error;
    // The backup holds the user's text: owner-only whatever the original's mode (DOS cannot
    // carry a host mode across), and never written through a link planted at its name.
    dosapi::Result out = dosapi::create(m, to, pc::dos::ownerfile::kAttributeBit);
    if (!out.ok()) {
        dosapi::close(m, uint16_t(in.value));
        return out.error;
    }
    pc::Far bufFar = dosapi::farOf(m, buf);
    uint16_t chunk = uint16_t(std::min<uint32_t>(size, 0xFFF0));
    uint16_t error = 0;
    for (;;) {
        dosapi::Result r = dosapi::read(m, uint16_t(in.value), bufFar, chunk);
        if (!r.ok()) error = r.error;
        if (!r.ok() || r.value == 0) break;
        dosapi::Result w = dosapi::writeAll(m, uint16_t(out.value), bufFar, uint16_t(r.value));
        if (!w.ok()) {
            error = w.error;
            break;
        }
    }
    dosapi::close(m, uint16_t(in.value));
    dosapi::Result c = dosapi::close(m, uint16_t(out.value));
    if (!error && !c.ok()) error = c.error;
    return error;
}

}  // namespace

// The backup is a copy, so that the file itself keeps its host entry (mode, owner, case,
// long name, links) when it is then written in place.
bool EdwinCore::makeBackup(pc::Machine& m, std::string_view name) {
    if (fileName_.empty() || !dosapi::exists(m, dosapi::putName(m, dosName_[0], fileName_))) return true;
    std::string_view base = baseName(name);
    size_t dot = base.rfind('.');
    size_t keep = name.size() - base.size() + (dot == base.npos ? base.size() : dot);
    Name bak;
    bak = name.substr(0, keep);
    bak.append(".BAK");
    pc::Far nameFar = dosapi::putName(m, dosName_[0], name);
    // A long host name that DOS could open but not create anew ("MY FILE.TXT") has its
    // backup named after the 8.3 name DOS lists it under.
    if (base.find_first_of(" +,;=[]") != base.npos) {
        std::string shortName = dosapi::listedName(m, nameFar, smallBuffer_);
        size_t shortDot = shortName.rfind('.');
        if (!shortName.empty()) {
            bak = name.substr(0, name.size() - base.size());
            bak.append(std::string_view(shortName).substr(0, shortDot));
            bak.append(".BAK");
        }
    }
    if (bak.view() == name || !dosapi::exists(m, nameFar)) return true;  // nothing to copy
    pc::Far bakFar = dosapi::putName(m, dosName_[1], bak);
    if (notWhole_.view() == name && dosapi::exists(m, bakFar)) return true;  // keep the older whole one
    uint16_t error;
    {
        FileBuffer buf(*heap_, smallBuffer_, sizeof smallBuffer_, false);
        error = copyFile(m, nameFar, bakFar, buf.data, buf.size);
    }
    if (!error) return true;
    char msg[140];
    std::string_view why = dosapi::errorText(error);
    std::snprintf(msg, sizeof msg, "Unable to make backup %.*s: %.*s", int(bak.len), bak.chars, int(why.size()),
                  why.data());
    reportError(m, uint16_t(err::UnableToOpen + error), msg);
    return false;
}

// Creates `name` (a file or a printer device), shows "Saving <name>..." and writes the whole
// text through the small buffer. The DOS error, 0 when all went well; closing a device is
// not checked.
uint16_t EdwinCore::writeText(pc::Machine& m, std::string_view name, bool unixEnds, bool device) {
    uint16_t error;
    {
        FileBuffer buf(*heap_, smallBuffer_, sizeof smallBuffer_, false);
        dosapi::Result r = dosapi::create(m, dosapi::putName(m, dosName_[0], name));
        if (!r.ok()) {
            error = r.error;
        } else {
            char msg[96];
            std::snprintf(msg, sizeof msg, "Saving %.*s...", int(name.size()), name.data());
            ShowMessage(m, msg);
            error = writeLines(m, *text_, uint16_t(r.value), buf.data, buf.size, testOption(opt::EntabOnSave),
                               unsigned(tabSize_), unixEnds);
            dosapi::Result c = dosapi::close(m, uint16_t(r.value));
            if (!device && !error && !c.ok()) error = c.error;
        }
    }
    ShowMessage(m, "");
    return error;
}

// The file is written in place through its existing host entry. A read-only one is refused
// before anything, its backup included, is touched.
bool EdwinCore::save(pc::Machine& m, std::string_view nameIn) {
    Name name = upper(nameIn);
    if (name.view() == notWhole_.view() && !notWholeAsked_) {
        char ask[120];
        std::snprintf(ask, sizeof ask, "%.*s was not loaded whole. Overwrite it?", int(name.len), name.chars);
        if (AskYesNo(m, 0, ask, false, false) != Yes) return false;
        notWholeAsked_ = true;
    }
    dosapi::Result a = dosapi::attributes(m, dosapi::putName(m, dosName_[0], name));
    uint16_t error = a.ok() && (a.value & dosapi::attr::ReadOnly) ? dosapi::error::AccessDenied : uint16_t(0);
    if (!error && testOption(opt::MakeBackup) && !makeBackup(m, name)) return false;
    if (!error) error = writeText(m, name, unixLineEnds_, false);
    if (!error) return true;
    char msg[140];
    std::string_view why = dosapi::errorText(error);
    std::snprintf(msg, sizeof msg, "Error saving %.*s: %.*s", int(name.len), name.chars, int(why.size()), why.data());
    reportError(m, uint16_t(err::UnableToOpen + error), msg);
    return false;
}

bool EdwinCore::print(pc::Machine& m) {
    char device[5] = {'L', 'P', 'T', char('0' + shared_->printerPort), 0};
    uint16_t error = writeText(m, device, false, true);
    if (!error) return true;
    char msg[80];
    std::string_view why = dosapi::errorText(error);
    std::snprintf(msg, sizeof msg, "Unable to print on %s: %.*s", device, int(why.size()), why.data());
    reportError(m, uint16_t(err::UnableToOpen + error), msg);
    return false;
}

// --- blocks from and to files ----------------------------------------------------------

void EdwinCore::readBlock(pc::Machine& m) {
    Name name;
    if (!ReadFileName(m, 0, "File to read: ", false, true, name)) return;
    name = upper(name);
    dosapi::Result r = dosapi::open(m, dosapi::putName(m, dosName_[0], name), 0x00);
    if (!r.ok()) {
        reportError(m, err::NotFound, "File not found");
        return;
    }
    uint16_t handle = uint16_t(r.value);
    if (dosapi::isConsole(m, handle)) {
        dosapi::close(m, handle);
        reportError(m, err::Screen, "Cannot read file from screen");
        return;
    }
    LineStore st = store();
    st.clear(*scratch_);
    bool readError = false, memory = false;
    {
        FileBuffer buf(*heap_, smallBuffer_, sizeof smallBuffer_, true);
        TextReader rd(m, handle, buf.data, buf.size);
        Counted<255> raw, line;
        bool cut;
        for (;;) {
            TextReader::Status s = rd.next(raw, cut);
            if (s != TextReader::Line) {
                readError = s == TextReader::Error;
                break;
            }
            if (raw.len == 1 && raw.chars[0] == ' ') raw.len = 0;
            if (testOption(opt::StripHighBit))
                for (unsigned i = 0; i < raw.len; ++i) raw.chars[i] &= 0x7F;
            std::string_view text = raw;
            if (testOption(opt::DetabOnLoad) && text.find('\t') != text.npos) {
                toolkit::str::expandTabs(line, text, tabSize_);
                text = line;
            }
            EdLine* l = st.create(text, kReserve);
            if (!l) {
                memory = true;
                break;
            }
            scratch_->append(l);
        }
    }
    dosapi::close(m, handle);
    if (memory) {
        st.clear(*scratch_);
        outOfMemory(m);
        return;
    }
    pasteList(m, *scratch_);
    redrawAll_ = 1;
    if (readError) {
        char msg[100];
        std::snprintf(msg, sizeof msg, "Error reading %.*s", int(name.len), name.chars);
        reportError(m, err::Reading, msg);
    }
}

void EdwinCore::writeBlock(pc::Machine& m, bool printer) {
    if (!testOption(opt::BlockValid)) return;
    Name name;
    if (printer) {
        char device[5] = {'L', 'P', 'T', char('0' + shared_->printerPort), 0};
        name = device;
    } else if (!ReadFileName(m, 0, "File to write to: ", true, false, name)) {
        return;
    }
    name = upper(name);
    dosapi::Result r = dosapi::create(m, dosapi::putName(m, dosName_[0], name));
    if (!r.ok()) {
        reportError(m, uint16_t(err::UnableToOpen + r.error), "Unable to open file");
        return;
    }
    uint16_t handle = uint16_t(r.value);
    if (dosapi::isConsole(m, handle)) {
        reportError(m, err::Screen, "Cannot write file to screen");
    } else if (copyBlockToList(m, *scratch_) && !scratch_->empty()) {
        FileBuffer buf(*heap_, smallBuffer_, sizeof smallBuffer_, false);
        TextWriter w(m, handle, buf.data, buf.size);
        for (const EdLine* l = scratch_->first; l && !w.failed(); l = l->next) {
            w.put(l->view());
            w.put(lineEnd(unixLineEnds_ && !printer));
        }
        if (!w.flush()) reportError(m, err::WriteBlock, "Error writing block");
        ShowMessage(m, "");
    }
    dosapi::close(m, handle);
}

// --- the file commands -----------------------------------------------------------------

void EdwinCore::ReadNewFile(pc::Machine& m) {
    if (testOption(opt::Modified)) {
        // A save that fails has shown why; the text stays, modified, rather than be replaced.
        uint8_t a = AskYesNo(m, 0, "File modified.  Save it?", true, false);
        if (a == Yes && !fileName_.empty()) {
            if (!save(m, fileName_)) return;
            options_ &= ~opt::Modified;
        }
    }
    Name name = fileName_;
    if (!ReadFileName(m, 0, "New file: ", false, false, name)) return;
    name = upper(name);
    if (name.view() != fileName_.view()) {
        if (!hasExtension(name)) name.append(".PAS");
        ShowMessage(m, "Working...");
        if (!load(m, name, false)) {
            reportError(m, err::LoadNewFile, "Error loading new file");
            setLastCommand(cmd::Error);
            stopLoop_ = true;
        }
    }
    redrawAll_ = 1;
    ShowMessage(m, "");
}

void EdwinCore::saveFile(pc::Machine& m) {
    if (!fileName_.empty() && save(m, fileName_)) options_ &= ~opt::Modified;
}

void EdwinCore::saveAs(pc::Machine& m) {
    Name name = fileName_;
    if (!ReadFileName(m, 0, "Save file as: ", true, false, name) || name.empty()) return;
    name = upper(name);
    if (!hasExtension(name)) name.append(".");
    ShowMessage(m, "Working...");
    if (save(m, name)) {  // a failed save has told why
        options_ &= ~opt::Modified;
        setFileName(name);
        options_ |= opt::NameChanged;
    }
}

bool EdwinCore::fileCommand(pc::Machine& m, uint8_t c) {
    switch (c) {
    case cmd::ReadBlock: readBlock(m); break;
    case cmd::WriteBlock: writeBlock(m, false); break;
    case cmd::PrintBlock: writeBlock(m, true); break;
    case cmd::ReadNewFile: ReadNewFile(m); break;
    case cmd::Save: saveFile(m); break;
    case cmd::SaveAs: saveAs(m); break;
    case cmd::SaveSwitch:
        saveFile(m);
        ReadNewFile(m);
        break;
    default: return false;
    }
    return true;
}

}  // namespace editor
