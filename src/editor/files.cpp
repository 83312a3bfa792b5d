// Loading, saving with backups, printing, reading and writing blocks, the file commands.
#include "editor/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dosapi/dos_calls.h"
#include "editor/block.h"
#include "editor/move.h"
#include "editor/text_file.h"
#include "editor/text_util.h"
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

bool FileCommands::readLines(EdwinCore& e, pc::Machine& m, TextReader& rd, const Counted<79>& name, int32_t& cutLines) {
    char msg[120];
    LineStore st = e.store();
    Counted<255> raw, line;
    bool cut = false;
    for (;;) {
        TextReader::Status s = rd.next(raw, cut);
        if (s == TextReader::End) {
            e.setFileName(m, name);
            e.unixLineEnds_ = rd.lineFeedEnds();
            return true;
        }
        if (s == TextReader::Error) {
            std::snprintf(msg, sizeof msg, "Error reading %.*s", int(name.len), name.chars);
            e.reportError(m, err::Reading, msg);
            e.unixLineEnds_ = rd.lineFeedEnds();
            return false;
        }
        std::string_view text =
            loadedLine(raw, line, e.testOption(opt::StripHighBit), e.testOption(opt::DetabOnLoad), e.tabSize_, cut);
        if (cut) ++cutLines;
        if (EdLine* l = st.create(text, kReserve + 1)) {
            e.text_->insertBefore(e.text_->last, l);
            continue;
        }
        if (!e.testOption(opt::KeepPartial)) {
            e.reportError(m, err::OutOfMemoryFatal, "Out of memory");
            e.clearText();
            return false;
        }
        e.reportError(m, err::Memory, "Out of memory, keeping partial file");
        e.notWhole_ = name;
        e.setFileName(m, name);
        e.unixLineEnds_ = rd.lineFeedEnds();
        return true;
    }
}

namespace {
// What reading a file ahead found: the evidence of its encoding (text_encoding.h) or, when a
// read failed, how far it could be read and the DOS error there.
struct Scanned {
    Evidence evidence = Evidence::Ascii;
    bool bom = false;
    uint32_t readable = 0;
    uint16_t error = 0;
};

// Reads the open file through `buf` for the evidence of its encoding, then goes back to where
// its text starts: behind the byte-order mark of a UTF-8 file. A character device is not read
// ahead and tells nothing. A read that fails tells nothing either: the file is then read as
// its bytes, up to where it failed.
Scanned scanFile(pc::Machine& m, uint16_t handle, uint8_t* buf, uint32_t size) {
    Scanned s;
    dosapi::Result info = dosapi::deviceInfo(m, handle);
    if (info.ok() && (info.value & 0x80)) return s;
    EncodingScan scan;
    for (;;) {
        dosapi::Result r = dosapi::read(m, handle, dosapi::farOf(m, buf), uint16_t(size));
        if (!r.ok() || r.value > size) {  // more than asked for: no DOS answered the call
            s.error = r.ok() ? dosapi::error::ReadFault : r.error;
            break;
        }
        s.readable += r.value;
        if (r.value == 0 || !scan.feed(buf, r.value)) break;
    }
    if (!s.error) {
        s.evidence = scan.evidence();
        s.bom = s.evidence == Evidence::Utf8 && scan.byteOrderMark();
    }
    dosapi::Result back = dosapi::seek(m, handle, s.bom ? 3 : 0);
    if (!back.ok() && !s.error) s.error = back.error, s.readable = 0;
    return s;
}

// A reader for the scanned file: converting a UTF-8 one, failing where the scan failed.
void prepare(TextReader& rd, const Scanned& s) {
    if (s.error) rd.failAfter(s.readable, s.error);
}
}  // namespace

void FileCommands::takeEncoding(EdwinCore& e, Evidence evidence, bool bom) {
    e.loadNotice_ = evidence;
    e.byteOrderMark_ = bom;
    if (evidence == Evidence::Utf8) e.utf8_ = true;
    else if (evidence != Evidence::Ascii) e.utf8_ = false;  // its bytes stay as they are
}

bool FileCommands::loadFile(EdwinCore& e, pc::Machine& m, uint16_t handle, const Counted<79>& name, uint8_t* buffer,
                            uint32_t size) {
    char msg[120];
    std::snprintf(msg, sizeof msg, "Loading %.*s...", int(name.len), name.chars);
    e.ShowMessage(m, msg);
    Scanned scanned = scanFile(m, handle, buffer, size);
    takeEncoding(e, scanned.evidence, scanned.bom);
    TextReader rd(m, handle, buffer, size, scanned.evidence == Evidence::Utf8);
    prepare(rd, scanned);
    int32_t cutLines = 0;
    bool result = readLines(e, m, rd, name, cutLines);
    dosapi::close(m, handle);
    if (cutLines && result) e.notWhole_ = name;
    if (cutLines && e.text_->count > 1) {
        if (cutLines == 1) std::snprintf(msg, sizeof msg, "A line longer than 255 characters was cut");
        else std::snprintf(msg, sizeof msg, "%d lines longer than 255 characters were cut", int(cutLines));
        e.reportError(m, err::LinesCut, msg);
    }
    return result;
}

bool FileCommands::load(EdwinCore& e, pc::Machine& m, std::string_view nameIn, bool reportMissing) {
    Name name = upper(nameIn);
    char msg[120];
    // A name DOS refuses for any reason but a missing file (a directory, a file it may not
    // read, a path or drive that is not there) leaves the text as it is: it could not be
    // saved under that name either.
    dosapi::Result r = dosapi::open(m, dosapi::putName(m, e.dosName_[0], name), 0x00);
    if (!r.ok() && r.error != 2) {
        std::string_view why = dosapi::errorText(r.error);
        std::snprintf(msg, sizeof msg, "Error reading %.*s (%.*s)", int(name.len), name.chars, int(why.size()),
                      why.data());
        e.reportError(m, err::Reading, msg);
        return false;
    }
    e.clearText();
    e.loadNotice_ = Evidence::Ascii;
    e.notWhole_.len = 0;
    e.notWholeAsked_ = false;
    if (e.freeHeap() <= kReserve) {
        if (r.ok()) dosapi::close(m, uint16_t(r.value));
        e.reportError(m, err::Memory, "Not enough memory to load any file");
        return false;
    }
    bool result = false;
    {
        FileBuffer buf(*e.heap_, e.smallBuffer_, sizeof e.smallBuffer_, true);
        e.options_ |= opt::NameChanged;
        if (r.ok()) {
            result = loadFile(e, m, uint16_t(r.value), name, buf.data, buf.size);
        } else if (reportMissing) {  // a new file
            std::snprintf(msg, sizeof msg, "%.*s not found", int(name.len), name.chars);
            e.reportError(m, err::NotFound, msg);
        } else {
            e.setFileName(m, name);
            result = true;
        }
    }
    MoveCommands::fileTop(e);
    e.clearBlock(true);
    e.options_ &= ~opt::Modified;
    e.ShowMessage(m, "");
    e.redrawAll_ = 1;
    return result;
}

// --- saving and printing ---------------------------------------------------------------

namespace {

// Copies the file `from` into the backup `to` (created, or emptied in place when it exists) through
// `buf`, a buffer in the PC's memory. 0, or the DOS error of the first call that failed.
uint16_t copyFile(pc::Machine& m, pc::Far from, pc::Far to, uint8_t* buf, uint32_t size) {
    dosapi::Result in = dosapi::open(m, from, 0x00);
    if (!in.ok()) return in.error;
    // The backup holds the user's text: shared no wider than the original (it takes the
    // original's host mode), and never written through a link planted at its name.
    dosapi::Result out = dosapi::createLike(m, to, uint16_t(in.value));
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
bool FileCommands::makeBackup(EdwinCore& e, pc::Machine& m, std::string_view name) {
    if (e.fileName_.empty() || !dosapi::exists(m, dosapi::putName(m, e.dosName_[0], e.filePath()))) return true;
    std::string_view base = baseName(name);
    size_t dot = base.rfind('.');
    size_t keep = name.size() - base.size() + (dot == base.npos ? base.size() : dot);
    Name bak;
    bak = name.substr(0, keep);
    bak.append(".BAK");
    pc::Far nameFar = dosapi::putName(m, e.dosName_[0], name);
    // A long host name that DOS could open but not create anew ("MY FILE.TXT") has its
    // backup named after the 8.3 name DOS lists it under.
    if (base.find_first_of(" +,;=[]") != base.npos) {
        std::string shortName = dosapi::listedName(m, nameFar, e.smallBuffer_);
        size_t shortDot = shortName.rfind('.');
        if (!shortName.empty()) {
            bak = name.substr(0, name.size() - base.size());
            bak.append(std::string_view(shortName).substr(0, shortDot));
            bak.append(".BAK");
        }
    }
    if (bak.view() == name || !dosapi::exists(m, nameFar)) return true;  // nothing to copy
    pc::Far bakFar = dosapi::putName(m, e.dosName_[1], bak);
    if (e.notWhole_.view() == name && dosapi::exists(m, bakFar)) return true;  // keep the older whole one
    uint16_t error;
    {
        FileBuffer buf(*e.heap_, e.smallBuffer_, sizeof e.smallBuffer_, false);
        error = copyFile(m, nameFar, bakFar, buf.data, buf.size);
    }
    if (!error) return true;
    char msg[140];
    std::string_view why = dosapi::errorText(error);
    std::snprintf(msg, sizeof msg, "Unable to make backup %.*s: %.*s", int(bak.len), bak.chars, int(why.size()),
                  why.data());
    e.reportError(m, uint16_t(err::UnableToOpen + error), msg);
    return false;
}

// Creates `name` (a file or a printer device), shows "Saving <name>..." and writes the whole
// text through the small buffer. The DOS error, 0 when all went well; closing a device is
// not checked.
uint16_t FileCommands::writeText(EdwinCore& e, pc::Machine& m, std::string_view name, TextFormat format, bool device) {
    uint16_t error;
    {
        FileBuffer buf(*e.heap_, e.smallBuffer_, sizeof e.smallBuffer_, false);
        dosapi::Result r = dosapi::create(m, dosapi::putName(m, e.dosName_[0], name));
        if (!r.ok()) {
            error = r.error;
        } else {
            char msg[96];
            std::snprintf(msg, sizeof msg, "Saving %.*s...", int(name.size()), name.data());
            e.ShowMessage(m, msg);
            error = writeLines(m, *e.text_, uint16_t(r.value), buf.data, buf.size, e.testOption(opt::EntabOnSave),
                               unsigned(e.tabSize_), format);
            dosapi::Result c = dosapi::close(m, uint16_t(r.value));
            if (!device && !error && !c.ok()) error = c.error;
        }
    }
    e.ShowMessage(m, "");
    return error;
}

// The file is written in place through its existing host entry. A read-only one is refused
// before anything, its backup included, is touched.
bool FileCommands::save(EdwinCore& e, pc::Machine& m, std::string_view nameIn) {
    Name name = upper(nameIn);
    if (name.view() == e.notWhole_.view() && !e.notWholeAsked_) {
        char ask[120];
        std::snprintf(ask, sizeof ask, "%.*s was not loaded whole. Overwrite it?", int(name.len), name.chars);
        if (e.AskYesNo(m, 0, ask, false, false) != EdwinCore::Yes) return false;
        e.notWholeAsked_ = true;
    }
    // The text's own name goes where the text came from; any other name is the user's of now.
    std::string_view path = name.view() == e.fileName_.view() ? e.filePath() : name.view();
    dosapi::Result a = dosapi::attributes(m, dosapi::putName(m, e.dosName_[0], path));
    uint16_t error = a.ok() && (a.value & dosapi::attr::ReadOnly) ? dosapi::error::AccessDenied : uint16_t(0);
    if (!error && e.testOption(opt::MakeBackup) && !makeBackup(e, m, path)) return false;
    if (!error) error = writeText(e, m, path, e.textFormat(), false);
    if (!error) return true;
    char msg[140];
    std::string_view why = dosapi::errorText(error);
    std::snprintf(msg, sizeof msg, "Error saving %.*s: %.*s", int(name.len), name.chars, int(why.size()), why.data());
    e.reportError(m, uint16_t(err::UnableToOpen + error), msg);
    return false;
}

bool FileCommands::print(EdwinCore& e, pc::Machine& m) {
    char device[5] = {'L', 'P', 'T', char('0' + e.shared_->printerPort), 0};
    uint16_t error = writeText(e, m, device, TextFormat{}, true);  // a printer takes CP437
    if (!error) return true;
    char msg[80];
    std::string_view why = dosapi::errorText(error);
    std::snprintf(msg, sizeof msg, "Unable to print on %s: %.*s", device, int(why.size()), why.data());
    e.reportError(m, uint16_t(err::UnableToOpen + error), msg);
    return false;
}

// --- blocks from and to files ----------------------------------------------------------

void FileCommands::readBlock(EdwinCore& e, pc::Machine& m) {
    Name name;
    if (!e.ReadFileName(m, 0, "File to read: ", false, true, name)) return;
    name = upper(name);
    dosapi::Result r = dosapi::open(m, dosapi::putName(m, e.dosName_[0], name), 0x00);
    if (!r.ok()) {
        e.reportError(m, err::NotFound, "File not found");
        return;
    }
    uint16_t handle = uint16_t(r.value);
    if (dosapi::isConsole(m, handle)) {
        dosapi::close(m, handle);
        e.reportError(m, err::Screen, "Cannot read file from screen");
        return;
    }
    LineStore st = e.store();
    st.clear(*e.scratch_);
    bool readError = false, memory = false;
    {
        FileBuffer buf(*e.heap_, e.smallBuffer_, sizeof e.smallBuffer_, true);
        // A block file is read as its own encoding says. Its bytes go into a CP437 text as
        // they are, so that they are saved as they were; a UTF-8 text cannot keep characters
        // CP437 lacks, and takes none of such a file.
        Scanned scanned = scanFile(m, handle, buf.data, buf.size);
        if (scanned.evidence == Evidence::Unmapped && e.utf8_) {
            dosapi::close(m, handle);
            char msg[120];
            std::snprintf(msg, sizeof msg, "%.*s holds characters code page 437 lacks", int(name.len), name.chars);
            e.reportError(m, err::Reading, msg);
            return;
        }
        TextReader rd(m, handle, buf.data, buf.size, scanned.evidence == Evidence::Utf8);
        prepare(rd, scanned);
        Counted<255> raw, line;
        bool cut;
        for (;;) {
            TextReader::Status s = rd.next(raw, cut);
            if (s != TextReader::Line) {
                readError = s == TextReader::Error;
                break;
            }
            if (raw.len == 1 && raw.chars[0] == ' ') raw.len = 0;
            if (e.testOption(opt::StripHighBit))
                for (unsigned i = 0; i < raw.len; ++i) raw.chars[i] &= 0x7F;
            std::string_view text = raw;
            if (e.testOption(opt::DetabOnLoad) && text.find('\t') != text.npos) {
                toolkit::str::expandTabs(line, text, e.tabSize_);
                text = line;
            }
            EdLine* l = st.create(text, kReserve);
            if (!l) {
                memory = true;
                break;
            }
            e.scratch_->append(l);
        }
    }
    dosapi::close(m, handle);
    if (memory) {
        st.clear(*e.scratch_);
        e.outOfMemory(m);
        return;
    }
    BlockCommands::pasteList(e, m, *e.scratch_);
    e.redrawAll_ = 1;
    if (readError) {
        char msg[100];
        std::snprintf(msg, sizeof msg, "Error reading %.*s", int(name.len), name.chars);
        e.reportError(m, err::Reading, msg);
    }
}

void FileCommands::writeBlock(EdwinCore& e, pc::Machine& m, bool printer) {
    if (!e.testOption(opt::BlockValid)) return;
    Name name;
    if (printer) {
        char device[5] = {'L', 'P', 'T', char('0' + e.shared_->printerPort), 0};
        name = device;
    } else if (!e.ReadFileName(m, 0, "File to write to: ", true, false, name)) {
        return;
    }
    name = upper(name);
    dosapi::Result r = dosapi::create(m, dosapi::putName(m, e.dosName_[0], name));
    if (!r.ok()) {
        e.reportError(m, uint16_t(err::UnableToOpen + r.error), "Unable to open file");
        return;
    }
    uint16_t handle = uint16_t(r.value);
    if (dosapi::isConsole(m, handle)) {
        e.reportError(m, err::Screen, "Cannot write file to screen");
    } else if (BlockCommands::copyBlockToList(e, m, *e.scratch_) && !e.scratch_->empty()) {
        FileBuffer buf(*e.heap_, e.smallBuffer_, sizeof e.smallBuffer_, false);
        TextWriter w(m, handle, buf.data, buf.size);
        for (const EdLine* l = e.scratch_->first; l && !w.failed(); l = l->next) {
            putText(w, l->view(), e.utf8_ && !printer);
            w.put(lineEnd(e.unixLineEnds_ && !printer));
        }
        if (!w.flush()) e.reportError(m, err::WriteBlock, "Error writing block");
        e.ShowMessage(m, "");
    }
    dosapi::close(m, handle);
}

// A name without drive or root gets the current directory of its drive; one with a root
// gets its drive. Empty when DOS does not know the drive or the result does not fit.
Counted<79> FileCommands::qualified(EdwinCore& e, pc::Machine& m, std::string_view name) {
    Counted<79> out;
    if (name.empty()) return out;
    bool hasDrive = name.size() >= 2 && name[1] == ':';
    uint8_t drive = hasDrive ? uint8_t(upCase(uint8_t(name[0])) - 'A') : dosapi::currentDrive(m);
    if (drive > 25) return out;
    std::string_view rest = hasDrive ? name.substr(2) : name;
    std::string path{char('A' + drive), ':'};
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
        dosapi::Result r = dosapi::currentDirectory(m, uint8_t(drive + 1), dosapi::farOf(m, e.dosName_[1]));
        if (!r.ok()) return out;
        std::string_view dir(e.dosName_[1], strnlen(e.dosName_[1], 64));
        path += '\\';
        path += dir;
        if (!dir.empty()) path += '\\';
    }
    path += rest;
    if (path.size() <= 79) out = path;
    return out;
}

// --- the file commands -----------------------------------------------------------------

void FileCommands::readNewFile(EdwinCore& e, pc::Machine& m) {
    if (e.testOption(opt::Modified)) {
        // A save that fails has shown why; the text stays, modified, rather than be replaced.
        uint8_t a = e.AskYesNo(m, 0, "File modified.  Save it?", true, false);
        if (a == EdwinCore::Yes && !e.fileName_.empty()) {
            if (!save(e, m, e.fileName_)) return;
            e.options_ &= ~opt::Modified;
        }
    }
    Name name = e.fileName_;
    if (!e.ReadFileName(m, 0, "New file: ", false, false, name)) return;
    name = upper(name);
    if (name.view() != e.fileName_.view()) {
        if (!hasExtension(name)) name.append(".PAS");
        e.ShowMessage(m, "Working...");
        if (!load(e, m, name, false)) {
            e.reportError(m, err::LoadNewFile, "Error loading new file");
            e.setLastCommand(cmd::Error);
            e.stopLoop_ = true;
        }
    }
    e.redrawAll_ = 1;
    e.ShowMessage(m, "");
}

void FileCommands::saveFile(EdwinCore& e, pc::Machine& m) {
    if (!e.fileName_.empty() && save(e, m, e.fileName_)) e.options_ &= ~opt::Modified;
}

void FileCommands::saveAs(EdwinCore& e, pc::Machine& m) {
    Name name = e.fileName_;
    if (!e.ReadFileName(m, 0, "Save file as: ", true, false, name) || name.empty()) return;
    name = upper(name);
    if (!hasExtension(name)) name.append(".");
    e.ShowMessage(m, "Working...");
    bool own = name.view() == e.fileName_.view();  // saved where the text came from
    if (save(e, m, name)) {                        // a failed save has told why
        e.options_ &= ~opt::Modified;
        if (!own) e.setFileName(m, name);
        e.options_ |= opt::NameChanged;
    }
}

bool FileCommands::command(EdwinCore& e, pc::Machine& m, uint8_t c) {
    switch (c) {
    case cmd::ReadBlock: readBlock(e, m); break;
    case cmd::WriteBlock: writeBlock(e, m, false); break;
    case cmd::PrintBlock: writeBlock(e, m, true); break;
    case cmd::ReadNewFile: readNewFile(e, m); break;
    case cmd::Save: saveFile(e, m); break;
    case cmd::SaveAs: saveAs(e, m); break;
    case cmd::SaveSwitch:
        saveFile(e, m);
        readNewFile(e, m);
        break;
    default: return false;
    }
    return true;
}

}  // namespace editor
