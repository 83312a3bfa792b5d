// INT 21h register unpacking for the file functions; the logic lives in the *_ops files.
#include "pc/dos/int21_files.h"

#include <cstring>

#include "pc/dos/directory_ops.h"
#include "pc/dos/dos_data.h"
#include "pc/dos/find_ops.h"
#include "pc/dos/functions.h"
#include "pc/dos/guest_memory.h"
#include "pc/dos/handle_ops.h"
#include "pc/dos/ioctl_ops.h"
#include "pc/dos/owner_files.h"

namespace pc::dos {

namespace {
// Far takes the offset first and the segment second, the reverse of the written form seg:off, so
// the two arguments swap places here.
std::string pathAt(Machine& m, uint16_t seg, uint16_t off) { return readAsciiz(m.mem(), Far(off, seg)); }
std::string pathDsDx(Machine& m, const Regs& r) { return pathAt(m, r.ds, r.dx()); }

// Failures are also recorded for function 59h.
void answer(Machine& m, Regs& r, Error e) {
    // Success only clears carry and leaves AX as it was. A failure sets carry and puts the code in
    // AX, so a function that returns something in AX must write it on the success path alone.
    if (e == Error::None) succeed(r);
    else fail(m, r, e, ErrorLocus::Block);
}

// AX receives the value only once the result is known to be good; on failure answer needs the
// register for the error code.
void answerAx(Machine& m, Regs& r, const Result<uint16_t>& res) {
    if (!res.ok()) return answer(m, r, res.error);
    r.a = res.value;
    succeed(r);
}

// --- drives and directories -------------------------------------------------------------
void selectDisk(Machine& m, Regs& r) { r.a.setL(selectDrive(m, r.dl())); }
// As in selectDisk, only AL changes: AH keeps its value and carry stays as the caller had it.
void getDisk(Machine& m, Regs& r) { r.a.setL(currentDrive(m)); }

void diskFree(Machine& m, Regs& r) {
    Result<FreeSpace> s = freeSpace(m, r.dl());
    if (!s.ok()) {
        // Failure shows as AX = FFFFh alone. Carry is left unchanged and nothing is recorded here
        // for function 59h, unlike in the functions that go through answer.
        r.a = 0xFFFF;
        return;
    }
    // AX * BX * CX is the free space in bytes: 2 sectors per cluster, 100 free clusters and 512
    // bytes per sector give 102400. DX in place of BX gives the total.
    r.a = s.value.sectorsPerCluster;
    r.b = s.value.freeClusters;
    r.c = s.value.bytesPerSector;
    r.d = s.value.totalClusters;
}

void mkdirFn(Machine& m, Regs& r) { answer(m, r, makeDirectory(m, pathDsDx(m, r))); }
void rmdirFn(Machine& m, Regs& r) { answer(m, r, removeDirectory(m, pathDsDx(m, r))); }
void chdirFn(Machine& m, Regs& r) { answer(m, r, changeDirectory(m, pathDsDx(m, r))); }

void getCwd(Machine& m, Regs& r) {
    // DL counts drives from 1, so 3 is C:. The loader's fullPathOf relies on this, and on getting
    // the path without its leading backslash.
    Result<std::string> dir = currentDirectory(m, r.dl());
    if (!dir.ok()) return answer(m, r, dir.error);
    m.mem().writeString(Far(r.si, r.ds), dir.value);
    r.a = 0x0100;
    succeed(r);
}

void deleteFn(Machine& m, Regs& r) { answer(m, r, deleteFile(m, pathDsDx(m, r))); }
void renameFn(Machine& m, Regs& r) {
    answer(m, r, renameFile(m, pathDsDx(m, r), pathAt(m, r.es, r.di), r.cx() & ownerfile::kAttributeBit));
}

void attributesFn(Machine& m, Regs& r) {
    if (r.al() == 0x00) {
        Result<uint16_t> a = fileAttributes(m, pathDsDx(m, r));
        if (!a.ok()) return answer(m, r, a.error);
        // The attributes are returned in both CX and AX, so AX does not keep the subfunction
        // number after a successful query.
        r.c = a.value;
        r.a = a.value;
        return succeed(r);
    }
    if (r.al() == 0x01) return answer(m, r, setFileAttributes(m, pathDsDx(m, r), r.cx()));
    answer(m, r, Error::InvalidFunction);
}

// --- handles ----------------------------------------------------------------------------
void createFn(Machine& m, Regs& r) {
    answerAx(m, r, createFile(m, pathDsDx(m, r), r.cx(), CreateMode::Truncate, r.bx()));
}
void createNewFn(Machine& m, Regs& r) {
    // The version check comes before the path is read, so a DOS below 3 creates nothing.
    if (notInThisVersion(m, r, 3)) return;
    answerAx(m, r, createFile(m, pathDsDx(m, r), r.cx(), CreateMode::New, r.bx()));
}

void createTempFn(Machine& m, Regs& r) {
    if (notInThisVersion(m, r, 3)) return;
    std::string dir = pathDsDx(m, r);
    std::string name;
    Result<uint16_t> h = createUniqueFile(m, dir, r.cx(), name);
    // The new name goes right behind the caller's path, starting on its terminating zero: a
    // 7-character path at DX = 0200h puts it at 0207h. On failure the buffer is left alone.
    if (h.ok()) m.mem().writeString(Far(uint16_t(r.dx() + dir.size()), r.ds), name);
    answerAx(m, r, h);
}

void openFn(Machine& m, Regs& r) { answerAx(m, r, openFile(m, pathDsDx(m, r), r.al())); }
void closeFn(Machine& m, Regs& r) { answer(m, r, closeHandle(m, r.bx())); }
void readFn(Machine& m, Regs& r) { answerAx(m, r, readHandle(m, r.bx(), Far(r.dx(), r.ds), r.cx())); }
void writeFn(Machine& m, Regs& r) { answerAx(m, r, writeHandle(m, r.bx(), Far(r.dx(), r.ds), r.cx())); }

void seekFn(Machine& m, Regs& r) {
    // CX is the high word: CX = 0001h and DX = 0200h make 00010200h. The new position comes back
    // split the other way, high word in DX and low word in AX.
    uint32_t offset = uint32_t(r.cx()) << 16 | r.dx();
    Result<uint32_t> pos = seekHandle(m, r.bx(), r.al(), offset);
    if (!pos.ok()) return answer(m, r, pos.error);
    r.a = uint16_t(pos.value);
    r.d = uint16_t(pos.value >> 16);
    succeed(r);
}

void dupFn(Machine& m, Regs& r) { answerAx(m, r, duplicateHandle(m, r.bx())); }
// The caller picks the target handle in CX, so success returns nothing in AX, whereas dupFn has to
// report the handle it got.
void forceDupFn(Machine& m, Regs& r) { answer(m, r, forceDuplicate(m, r.bx(), r.cx())); }

void stampFn(Machine& m, Regs& r) {
    if (r.al() == 0x00) {
        Result<DosStamp> s = handleStamp(m, r.bx());
        if (!s.ok()) return answer(m, r, s.error);
        r.c = s.value.time;
        r.d = s.value.date;
        return succeed(r);
    }
    // DosStamp takes the time first and the date second, matching CX and DX in the query above.
    if (r.al() == 0x01) return answer(m, r, setHandleStamp(m, r.bx(), DosStamp{r.cx(), r.dx()}));
    answer(m, r, Error::InvalidFunction);
}

// --- find ------------------------------------------------------------------------------
void findFirstFn(Machine& m, Regs& r) { answer(m, r, findFirst(m, pathDsDx(m, r), r.cx())); }
// No register identifies the search; findNext gets only the machine and has to continue from state
// kept there.
void findNextFn(Machine& m, Regs& r) { answer(m, r, findNext(m)); }

// --- IOCTL, by subfunction in AL --------------------------------------------------------
void statusAl(Machine& m, Regs& r, const Result<bool>& s) {
    if (!s.ok()) return answer(m, r, s.error);
    // Ready is FFh and not ready is 00h, in AL only; AH is preserved.
    r.a.setL(s.value ? 0xFF : 0x00);
    succeed(r);
}

void ioctlGetInfo(Machine& m, Regs& r) {
    Result<uint16_t> info = deviceInformation(m, r.bx());
    if (!info.ok()) return answer(m, r, info.error);
    r.d = info.value;
    succeed(r);
}
void ioctlSetInfo(Machine& m, Regs& r) { answer(m, r, setDeviceInformation(m, r.bx(), r.dx())); }
void ioctlInput(Machine& m, Regs& r) { statusAl(m, r, inputReady(m, r.bx())); }
void ioctlOutput(Machine& m, Regs& r) { statusAl(m, r, outputReady(m, r.bx())); }

void ioctlRemovable(Machine& m, Regs& r) {
    Result<bool> fixed = fixedMedia(m, r.bl());
    if (!fixed.ok()) return answer(m, r, fixed.error);
    // The answer is about fixed media, so AX = 0 means removable and 1 means not removable.
    r.a = fixed.value ? 1 : 0;
    succeed(r);
}

void ioctlDriveRemote(Machine& m, Regs& r) {
    Result<uint16_t> a = driveAttributes(m, r.bl());
    if (!a.ok()) return answer(m, r, a.error);
    r.d = a.value;
    succeed(r);
}

void ioctlHandleRemote(Machine& m, Regs& r) {
    Result<uint16_t> a = handleAttributes(m, r.bx());
    if (!a.ok()) return answer(m, r, a.error);
    r.d = a.value;
    succeed(r);
}

void ioctlGeneric(Machine& m, Regs& r) {
    if (r.cx() != 0x0860) return answer(m, r, Error::InvalidFunction);
    Far block(r.dx(), r.ds);
    DeviceParameters params;
    // The block is input as well as output: its special byte selects which BPB is wanted, so it
    // must be read before deviceParameters runs.
    copyFromGuest(m.mem(), block, &params, sizeof params);
    Error e = deviceParameters(m, r.bl(), params);
    // All 32 bytes are written back, and only on success, so a failed call leaves the caller's
    // block as it was.
    if (e == Error::None) copyToGuest(m.mem(), block, &params, sizeof params);
    answer(m, r, e);
}

using Fn = void (*)(Machine&, Regs&);
// Serves both tables: number is matched against AL for IOCTL subfunctions and against AH for whole
// functions.
struct Entry {
    uint8_t number;
    Fn fn;
};

constexpr Entry kIoctl[] = {
    {0x00, ioctlGetInfo},   {0x01, ioctlSetInfo},     {0x06, ioctlInput},        {0x07, ioctlOutput},
    {0x08, ioctlRemovable}, {0x09, ioctlDriveRemote}, {0x0A, ioctlHandleRemote}, {0x0D, ioctlGeneric},
};

void ioctlFn(Machine& m, Regs& r) {
    bool dos3 = dosData(m).vars.versionMajor >= 3;
    // This test runs before the table search, so the table itself needs no version column; a
    // number missing from it, such as 02h, ends in error 1 as well.
    if (r.al() >= 0x08 && !dos3) return answer(m, r, Error::InvalidFunction);  // drive calls: DOS 3+
    for (const Entry& e : kIoctl)
        if (e.number == r.al()) return e.fn(m, r);
    answer(m, r, Error::InvalidFunction);
}

// Registration does not depend on the DOS version: 5Ah and 5Bh are entered too and test the
// version when called.
constexpr Entry kFunctions[] = {
    {0x0E, selectDisk}, {0x19, getDisk},    {0x36, diskFree},     {0x39, mkdirFn},      {0x3A, rmdirFn},
    {0x3B, chdirFn},    {0x3C, createFn},   {0x3D, openFn},       {0x3E, closeFn},      {0x3F, readFn},
    {0x40, writeFn},    {0x41, deleteFn},   {0x42, seekFn},       {0x43, attributesFn}, {0x44, ioctlFn},
    {0x45, dupFn},      {0x46, forceDupFn}, {0x47, getCwd},       {0x4E, findFirstFn},  {0x4F, findNextFn},
    {0x56, renameFn},   {0x57, stampFn},    {0x5A, createTempFn}, {0x5B, createNewFn},
};
}  // namespace

void registerFileFunctions(Kernel& k) {
    // setFunction overwrites the slot, so a later registration of the same number would replace
    // the one made here.
    for (const Entry& e : kFunctions) k.setFunction(e.number, e.fn);
}

}  // namespace pc::dos
