/*
 * Runs a program as a DOS child process and restores the parent when it ends. execProgram finds
 * the program with loadProgram, allocates the environment and program blocks, writes the PSP and
 * command tail, makes the child current and calls its main. Whether main returns or throws,
 * endProcess then cleans up. The order matters: vector 22h is set before buildPsp copies vectors
 * 22h to 24h into the PSP, because endProcess restores them from there. A resident program's
 * object moves to DosState so that it outlives the call.
 */
#include "pc/dos/loader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "pc/bytes.h"
#include "pc/dos/arena.h"
#include "pc/dos/dos_data.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/environment.h"
#include "pc/dos/exec.h"
#include "pc/dos/process.h"
#include "pc/dos/program_file.h"
#include "pc/dos/termination.h"

namespace pc::dos {

namespace {
// The tail area at PSP:0080 has 128 bytes; the length byte and the closing CR leave 126 for text.
constexpr size_t kMaxTail = 126;

bool fcbSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=' || c == '+'; }
bool fcbTerminator(char c) { return fcbSeparator(c) || std::strchr(".\"/\\[]:|<>", c) != nullptr || uint8_t(c) < 0x20; }

// Fills `field` (blank padded) from the name characters at the start of `text`.
std::string_view parseField(std::string_view text, uint8_t* field, size_t width) {
    // The blanks come from the caller: only characters that are found get written, so parseFcb
    // must fill the field with spaces first.
    size_t n = 0;
    while (!text.empty() && !fcbTerminator(text[0])) {
        char c = text[0];
        text.remove_prefix(1);
        // Characters beyond the width are consumed but dropped, so the caller resumes at the
        // terminator: VERYLONGNAME in a field of 8 becomes VERYLONG.
        if (n >= width) continue;
        if (c == '*') {
            while (n < width) field[n++] = '?';
        } else {
            field[n++] = uint8_t(std::toupper(uint8_t(c)));
        }
    }
    return text;
}

std::string upperName(std::string_view s) {
    std::string out(s);
    // The cast to uint8_t is needed because toupper is undefined for negative values, which a
    // signed char above 7Fh would give.
    for (char& c : out) c = char(std::toupper(uint8_t(c)));
    return out;
}

// A colon also ends the directory part, so C:FOO.COM yields FOO.COM. A path that ends in a
// separator yields an empty name, which loadProgram answers with FileNotFound.
std::string_view fileNamePart(std::string_view path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// A full DOS path for a name the file system did not find (a built-in program): the current
// drive and directory as functions 19h and 47h give them.
std::string fullPathOf(Machine& m, std::string_view path) {
    std::string p = upperName(path);
    uint8_t drive = dosData(m).sda.currentDrive;
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(uint8_t(p[0]))) {
        drive = uint8_t(p[0] - 'A');
        p.erase(0, 2);
    }
    std::string dir;
    // Only a path that does not start at the root needs the current directory of its drive.
    if (p.empty() || p[0] != '\\') {
        DosData& d = dosData(m);
        // Function 47h writes to guest memory, so the buffer is a field of DosData, addressed by
        // segment and offset and read back through d. Clearing it first makes a failed call read
        // as an empty string, the root.
        std::memset(d.scratchPath, 0, sizeof d.scratchPath);
        Regs r = ahRegs(0x47);
        // Function 47h counts drives from 1, while drive here counts from 0.
        r.d = uint16_t(drive + 1);
        r.ds = kDosDataSeg;
        r.si = uint16_t(offsetof(DosData, scratchPath));
        m.component<Kernel>().dispatch(m, r);
        d.scratchPath[sizeof d.scratchPath - 1] = 0;
        dir = d.scratchPath;
        dir = "\\" + dir + (dir.empty() ? "" : "\\");
    }
    return std::string(1, char('A' + drive)) + ":" + dir + p;
}

// The program a file holds, decided from its content alone.
Error programInFile(Machine& m, int fd, std::unique_ptr<Program>& program) {
    switch (fileFormat(fd)) {
    case FileFormat::HostProgram: {
        ProgramImage image;
        if (Error e = readProgramImage(fd, image); e != Error::None) return e;
        // The image names its program and the registry supplies the code. An unknown name and a
        // loader that returns null both end as BadFormat.
        const ProgramRegistry::Loader* loader = m.component<ProgramRegistry>().findProgram(image.name);
        if (loader) program = (*loader)(image);
        return program ? Error::None : Error::BadFormat;
    }
    // Real DOS programs load here: an MZ header, or an image with no header at all (.COM).
    case FileFormat::DosExecutable:
    case FileFormat::Unknown: return Error::BadFormat;
    }
    return Error::BadFormat;
}

uint16_t paragraphsFor(uint32_t bytes) {
    // Bytes round up to whole paragraphs on top of the PSP: 100 bytes need 7 more. The sum is
    // capped at FFFFh, the largest count a 16-bit size can hold.
    uint32_t p = kPspParagraphs + (bytes + 15) / 16;
    return uint16_t(std::min<uint32_t>(p, 0xFFFF));
}

// The child's environment block, allocated (owner fixed up once the PSP exists).
Error makeEnvironment(Machine& m, const ExecOptions& o, std::string_view programPath, Segment& env) {
    std::vector<std::string> strings;
    // Explicit strings win over a segment, and segment 0 means the environment of the current
    // process, which is the parent at this point.
    if (o.environment) {
        strings = *o.environment;
    } else {
        Segment source = o.environmentSegment;
        if (source.value == 0) source = Segment(pspAt(m, currentPsp(m)).environment);
        auto got = environmentStrings(m, source);
        if (!got) return Error::BadEnvironment;
        strings = std::move(*got);
    }
    std::vector<uint8_t> bytes = environmentBlock(m, strings, programPath);
    // The size is tested after the program path has been added, so the path counts towards the
    // limit.
    if (bytes.size() > kMaxEnvironment) return Error::BadEnvironment;
    auto paragraphs = uint16_t((bytes.size() + 15) / 16);
    ArenaResult r = allocateBlock(m, paragraphs, currentPsp(m));
    if (!r.ok()) return r.error;
    // Clearing whole paragraphs first keeps old memory contents out of the unused end: 161 bytes
    // take 11 paragraphs, leaving 15 zero bytes.
    m.mem().fill(uint32_t(r.block.value) << 4, 0, size_t(paragraphs) * 16);
    m.mem().copyIn(uint32_t(r.block.value) << 4, bytes.data(), bytes.size());
    env = r.block;
    return Error::None;
}

// The program's block: all free memory, within what the program asks for.
Error makeProgramBlock(Machine& m, const Program& p, Segment& block, uint16_t& paragraphs) {
    // Asking for FFFFh paragraphs is a probe: it normally fails and reports the largest free
    // block. Should it succeed, the block is given back before the real request.
    ArenaResult probe = allocateBlock(m, 0xFFFF, Segment());
    if (probe.error == Error::ArenaTrashed) return probe.error;
    uint16_t largest = probe.ok() ? 0xFFFF : probe.largest;
    if (probe.ok()) freeBlock(m, probe.block);
    if (largest < paragraphsFor(p.minimumBytes())) return Error::InsufficientMemory;
    // A program whose maximum is 1000h paragraphs gets just that from a free block of 9000h; one
    // that asks for more than 9000h gets the whole block.
    paragraphs = std::min(largest, paragraphsFor(p.maximumBytes()));
    ArenaResult r = allocateBlock(m, paragraphs, Segment());
    if (!r.ok()) return r.error;
    block = r.block;
    // The PSP will sit at the start of this block, so the block's own segment is its owner.
    // endProcess finds it by that value.
    arenaHeader(m, block).owner = block.value;
    return Error::None;
}

// Puts the machine back to the parent when a program ends or goes resident.
void endProcess(Machine& m, Segment child, Segment parent, Termination how, uint8_t code, uint16_t keep) {
    DosState& st = dosState(m);
    Psp& p = pspAt(m, child);
    // The vectors are read from the child's PSP, so this has to come before its memory is freed.
    m.setVector(0x22, p.terminateVector);
    m.setVector(0x23, p.breakVector);
    m.setVector(0x24, p.criticalVector);
    if (how == Termination::Resident) {
        // A resident program keeps at least 6 paragraphs from DOS 3 on and 11h before that, even
        // if it asked for 0.
        uint16_t minimum = dosData(m).vars.versionMajor >= 3 ? 6 : 0x11;
        resizeBlock(m, child, std::max(keep, minimum));
    } else {
        // Handles are closed while the PSP still exists, since the handle table set up by buildPsp
        // lies inside it. A resident program skips both steps and keeps its files and other
        // blocks.
        if (st.hooks.closeAllHandles) st.hooks.closeAllHandles(m, child);
        // The environment goes too, because execProgram made the child its owner.
        for (Segment b : blocksOwnedBy(m, child)) freeBlock(m, b);
    }
    setCurrentPsp(m, parent);
    // DOS does not give the parent its DTA back: it is left at the child's PSP:0080.
    setCurrentDta(m, Far(0x80, child.value));
    // The kind of ending fills the high byte and the exit code the low one: a kind of 3 with code
    // 2 would give 0302h.
    dosData(m).sda.returnCode = uint16_t(uint16_t(how) << 8 | code);
}

// Restores what the parent had while the child ran: data segment, flags, running list.
class ChildScope {
public:
    // The parent's values are captured in the initializer list, before the body switches to the
    // child's segment and enables interrupts.
    ChildScope(Machine& m, Segment child)
        : m_(m),
          ds_(m.dataSegment()),
          if_(m.interruptsEnabled()),
          inDos_(inDosFlag(m), 0),
          critical_(criticalErrorFlag(m), 0) {
        dosState(m).running.push_back(child);
        m.setDataSegment(child);
        m.sti();
    }
    ~ChildScope() {
        // Removing the last entry is right only because scopes nest: a child started by this one
        // has already left the list.
        dosState(m_).running.pop_back();
        m_.setDataSegment(ds_);
        m_.setInterruptFlag(if_);
    }
    ChildScope(const ChildScope&) = delete;
    ChildScope& operator=(const ChildScope&) = delete;

private:
    Machine& m_;
    Segment ds_;
    bool if_;
    FlagScope inDos_, critical_;
};
}  // namespace

LoadedProgram loadProgram(Machine& m, std::string_view path) {
    LoadedProgram loc;
    DosState& st = dosState(m);
    FileLookup f;
    // This error stands when no file hook is installed, so the search goes on to the built-in
    // programs.
    f.error = Error::FileNotFound;
    if (st.hooks.openProgramFile) f = st.hooks.openProgramFile(m, path);
    if (f.error == Error::None) {
        loc.fullPath = f.fullPath;
        // A file that was found settles the matter: if its content is unusable, no built-in
        // program of the same name is tried.
        loc.error = programInFile(m, f.file.get(), loc.program);
        return loc;
    }
    // No file there: a program built into the PC, known by the name the path ends in.
    loc.fullPath = f.fullPath.empty() ? fullPathOf(m, path) : f.fullPath;
    std::string name = upperName(fileNamePart(loc.fullPath));
    if (name.empty()) {
        loc.error = Error::FileNotFound;
        return loc;
    }
    const ProgramRegistry::Factory* builtIn = m.component<ProgramRegistry>().findBuiltIn(name);
    if (builtIn) loc.program = (*builtIn)();
    // A built-in whose factory returns null is BadFormat. With no such built-in, the error from
    // the file lookup is passed on, so PathNotFound stays distinct from FileNotFound.
    if (!loc.program) loc.error = builtIn ? Error::BadFormat : f.error;
    return loc;
}

void buildPsp(Machine& m, Segment psp, uint16_t paragraphs, Segment parent, Segment env) {
    // Everything not set below relies on this clearing, including the drive bytes of both FCBs,
    // where 0 means the default drive.
    m.mem().fill(Far(0, psp.value).linear(), 0, sizeof(Psp));
    Psp& p = pspAt(m, psp);
    p.int20[0] = 0xCD;
    p.int20[1] = 0x20;
    // The first segment past the block: a PSP at 1000h with 200h paragraphs gives 1200h.
    p.memoryTop = uint16_t(psp.value + paragraphs);
    p.cpmCall[0] = 0x9A;  // CALL FAR to DOS's CP/M-style entry
    p.cpmCall[1] = uint8_t(dos_entry::CpmCall);
    p.cpmCall[2] = uint8_t(dos_entry::CpmCall >> 8);
    p.cpmCall[3] = uint8_t(kDosCodeSeg);
    p.cpmCall[4] = uint8_t(kDosCodeSeg >> 8);
    // These are the vectors in force now, so the caller must have set 22h beforehand. They are
    // also the copies endProcess puts back.
    p.terminateVector = m.vector(0x22);
    p.breakVector = m.vector(0x23);
    p.criticalVector = m.vector(0x24);
    p.parent = parent.value;
    std::memset(p.handles, kClosedHandle, sizeof p.handles);
    p.environment = env.value;
    p.handleCount = kDefaultHandles;
    // The table starts out as the one inside this PSP, hence the PSP's own segment.
    p.handleTable = Far(offsetof(Psp, handles), psp.value);
    p.previous = Far(0xFFFF, 0xFFFF);
    p.version[0] = dosData(m).vars.versionMajor;
    p.version[1] = dosData(m).vars.versionMinor;
    // The bytes encode INT 21h followed by RETF, so a program can reach DOS with a far call to
    // this field.
    p.dispatch[0] = 0xCD;
    p.dispatch[1] = 0x21;
    p.dispatch[2] = 0xCB;
    std::memset(p.fcb1 + 1, ' ', 11);
    std::memset(p.fcb2 + 1, ' ', 11);
}

void setCommandTail(Machine& m, Segment psp, std::string_view tail) {
    Psp& p = pspAt(m, psp);
    size_t n = std::min(tail.size(), kMaxTail);
    p.tail[0] = uint8_t(n);
    pc::copyBytes(p.tail + 1, tail.data(), n);
    // The CR is not counted in the length: a space and an A are stored as 02 20 41 0D. With 126
    // characters it falls on the last byte of the area.
    p.tail[n + 1] = 0x0D;
}

std::string_view parseFcb(std::string_view text, uint8_t* fcb) {
    std::memset(fcb, 0, 16);
    std::memset(fcb + 1, ' ', 11);
    while (!text.empty() && fcbSeparator(text[0])) text.remove_prefix(1);
    if (text.size() >= 2 && text[1] == ':' && std::isalpha(uint8_t(text[0]))) {
        // A is 1 here, so c: gives 3, and 0 is left for an argument without a drive.
        fcb[0] = uint8_t(std::toupper(uint8_t(text[0])) - 'A' + 1);
        text.remove_prefix(2);
    }
    text = parseField(text, fcb + 1, 8);
    if (!text.empty() && text[0] == '.') text = parseField(text.substr(1), fcb + 9, 3);
    // Skip whatever stops the name (a switch, a path) up to the next argument.
    while (!text.empty() && !fcbSeparator(text[0])) text.remove_prefix(1);
    return text;
}

ExecResult execProgram(Machine& m, std::string_view path, std::string_view tail, const ExecOptions& options,
                       const uint8_t* fcb1, const uint8_t* fcb2) {
    ExecResult res;
    LoadedProgram loc = loadProgram(m, path);
    if (loc.error != Error::None) {
        res.error = loc.error;
        return res;
    }
    std::unique_ptr<Program> program = std::move(loc.program);
    Segment parent = currentPsp(m), env, child;
    uint16_t paragraphs = 0;
    if (Error e = makeEnvironment(m, options, loc.fullPath, env); e != Error::None) {
        res.error = e;
        return res;
    }
    if (Error e = makeProgramBlock(m, *program, child, paragraphs); e != Error::None) {
        // The environment still belongs to the parent here, so it must be freed explicitly;
        // nothing else would release it before the parent ends.
        freeBlock(m, env);
        res.error = e;
        return res;
    }
    arenaHeader(m, env).owner = child.value;
    std::string name(fileNamePart(loc.fullPath));
    // The arena name drops directory and extension: C:\GAMES\X.COM is recorded as X.
    setArenaName(m, child, upperName(name.substr(0, name.find('.'))));

    m.setVector(0x22, Far(dos_entry::Int22, kDosCodeSeg));
    buildPsp(m, child, paragraphs, parent, env);
    setCommandTail(m, child, tail);
    Psp& p = pspAt(m, child);
    if (fcb1) std::memcpy(p.fcb1, fcb1, 16);
    if (fcb2) std::memcpy(p.fcb2, fcb2, 16);
    // The tail is parsed only if neither FCB was given; with just one, the other stays blank. The
    // inner call fills the first FCB and returns the text from which the outer one fills the
    // second.
    if (!fcb1 && !fcb2) parseFcb(parseFcb(tail, p.fcb1), p.fcb2);
    DosState& st = dosState(m);
    // Inheritance follows buildPsp, which marks every handle closed and would wipe out anything
    // inherited earlier.
    if (st.hooks.inheritHandles) st.hooks.inheritHandles(m, parent, child);
    setCurrentPsp(m, child);
    setCurrentDta(m, Far(0x80, child.value));

    // The context gets its own copy of the tail, cut to the same 126 characters, because the DTA
    // just set shares PSP:0080 and file searches can overwrite the text there.
    ProgramContext ctx{child, std::string(tail.substr(0, std::min(tail.size(), kMaxTail))), loc.fullPath};
    res.psp = child;
    uint16_t keep = 0;
    try {
        // The scope lies inside the outer try, so the parent's data segment and interrupt flag are
        // back before endProcess runs, on a return as well as on an exception.
        ChildScope scope(m, child);
        try {
            res.exitCode = uint8_t(program->main(m, ctx));
        } catch (const TerminateResident& t) {
            res.how = Termination::Resident;
            res.exitCode = t.code;
            keep = t.paragraphs;
        } catch (const ProgramHalt& h) {
            if (h.program.value && h.program != child) throw;  // an outer program ends: this one with it
            res.how = h.how;
            res.exitCode = h.code;
        }
    } catch (...) {
        // An exception not meant for this child still has to free its memory and restore the
        // parent, so the child ends as normal with code 0 before the exception travels on.
        endProcess(m, child, parent, Termination::Normal, 0, 0);
        throw;
    }
    endProcess(m, child, parent, res.how, res.exitCode, keep);
    // Without this move the program object would be destroyed on return although its memory block
    // stays resident.
    if (res.how == Termination::Resident) st.resident.push_back(std::move(program));
    return res;
}

// The null FCBs make execProgram derive both from the tail.
ExecResult exec(Machine& m, std::string_view path, std::string_view tail, const ExecOptions& options) {
    return execProgram(m, path, tail, options, nullptr, nullptr);
}

}  // namespace pc::dos
