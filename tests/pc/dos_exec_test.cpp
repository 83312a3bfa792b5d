/*
 * Starts programs that are lambdas registered under DOS names and checks what the loader builds
 * for them, how each way of ending is reported, and what memory, vectors and current process are
 * left. Programs run inside exec() or INT 21h 4B00h, so a lambda records what it sees in variables
 * of the test, which are compared after the call returns. Several tests take largestFree() and
 * usedBlocks() beforehand and require the same values afterwards; resident programs are the
 * exception, and their kept memory is checked block by block.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dos_fixture.h"
#include "pc/dos/arena.h"
#include "pc/dos/dos_data.h"
#include "pc/dos/environment.h"
#include "pc/dos/memory_map.h"
#include "pc/dos/process.h"

namespace pc::test {
namespace {

using dos::Error;
using dos::Termination;

class ExecTest : public DosTest {
protected:
    Segment root() { return Segment(dos::dosData(m).vars.rootPsp); }
    // In paragraphs, the unit of the arena headers and of function 48h.
    uint16_t largestFree() { return uint16_t(dos::freeConventionalMemory(m).largestBytes / 16); }
    // Allocated blocks (freed neighbours are merged only by the next allocation, as in DOS).
    size_t usedBlocks() {
        size_t n = 0;
        for (const auto& b : dos::walkArena(m).blocks) n += b.owner != 0;
        return n;
    }

    // EXEC through INT 21h 4B00h from the current process, with a parameter block at 0x3000.
    Regs execThroughDos(const std::string& path, const std::string& tail) {
        // Segment 0x3000 holds the path at offset 0, the parameter block at 0x100 and the command
        // tail at 0x200. In the block, the word at 0 is the environment segment, 0 to pass on the
        // caller's; then come far pointers to the tail at 2 and to the two FCBs at 6 and 10, here
        // null.
        Far name(0, 0x3000), block(0x100, 0x3000), tailAt(0x200, 0x3000);
        m.mem().writeString(name, path);
        // The length byte counts the text without the CR that ends it.
        m.mem().write8(tailAt, uint8_t(tail.size()));
        m.mem().writeString(tailAt + 1, tail + "\r", false);
        m.mem().write16(block, 0);
        m.mem().writeFar(block + 2, tailAt);
        m.mem().writeFar(block + 6, Far());
        m.mem().writeFar(block + 10, Far());
        Regs r = ahRegs(0x4B, 0x00);
        r.ds = r.es = 0x3000;
        r.d = 0;
        r.b = 0x100;
        return int21(r);
    }
};

TEST_F(ExecTest, BuildsThePspTheTailAndTheEnvironment) {
    // Everything is copied out while the program runs, because its PSP and environment are freed
    // when it ends.
    struct Seen {
        Segment psp, currentPsp;
        Far dta;
        dos::Psp psp0;
        Far int22, int23, int24;
        std::vector<std::string> env;
        std::string programPath, tail;
        uint16_t blockSize = 0, envOwner = 0;
        std::string arenaName;
        uint16_t largestBefore = 0;
    } seen;
    seen.largestBefore = largestFree();
    addProgram("PROBE.EXE", [&](Machine& mm, dos::ProgramContext& ctx) {
        seen.psp = ctx.psp;
        seen.currentPsp = dos::currentPsp(mm);
        seen.dta = dos::currentDta(mm);
        mm.mem().copyOut(Far(0, ctx.psp.value).linear(), &seen.psp0, sizeof seen.psp0);
        seen.int22 = mm.vector(0x22);
        seen.int23 = mm.vector(0x23);
        seen.int24 = mm.vector(0x24);
        Segment env(dos::pspAt(mm, ctx.psp).environment);
        seen.env = *dos::environmentStrings(mm, env);
        seen.programPath = dos::environmentProgramPath(mm, env);
        seen.envOwner = dos::arenaHeader(mm, env).owner;
        seen.tail = ctx.commandTail;
        seen.blockSize = dos::arenaHeader(mm, ctx.psp).size;
        seen.arenaName = dos::programName(mm, ctx.psp);
        return 0;
    });
    size_t usedBefore = usedBlocks();
    dos::ExecResult res = dos::exec(m, "C:\\TOOLS\\probe.exe", " file.txt b:x*.c /N");
    ASSERT_TRUE(res.ok()) << int(res.error);

    const dos::Psp& p = seen.psp0;
    EXPECT_EQ(seen.currentPsp, seen.psp);
    EXPECT_EQ(seen.dta, Far(0x80, seen.psp.value));
    EXPECT_EQ(p.int20[0], 0xCD);
    EXPECT_EQ(p.int20[1], 0x20);
    // The first segment past the block: its PSP plus its size in paragraphs.
    EXPECT_EQ(p.memoryTop, seen.psp.value + seen.blockSize);
    EXPECT_EQ(p.memoryTop, 0xA000) << "the block takes all free memory up to 640 KB";
    EXPECT_EQ(p.parent, root().value);
    EXPECT_EQ(p.terminateVector, seen.int22);
    EXPECT_EQ(p.breakVector, seen.int23);
    EXPECT_EQ(p.criticalVector, seen.int24);
    EXPECT_EQ(p.handleCount, 20);
    EXPECT_EQ(p.handleTable, Far(0x18, seen.psp.value));
    // INT 21h followed by a far return, so a program can call DOS at this place in its PSP.
    EXPECT_EQ(p.dispatch[0], 0xCD);
    EXPECT_EQ(p.dispatch[1], 0x21);
    EXPECT_EQ(p.dispatch[2], 0xCB);
    EXPECT_EQ(p.version[0], 5);
    // Command tail: length, characters, CR.
    std::string tail = " file.txt b:x*.c /N";
    EXPECT_EQ(p.tail[0], tail.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.tail + 1), tail.size()), tail);
    EXPECT_EQ(p.tail[tail.size() + 1], 0x0D);
    EXPECT_EQ(seen.tail, tail);
    // The first two arguments parsed into the default FCBs.
    EXPECT_EQ(p.fcb1[0], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.fcb1 + 1), 11), "FILE    TXT");
    EXPECT_EQ(p.fcb2[0], 2);  // B:
    // The name is padded to 8 and the extension to 3 characters. `x*.c` becomes X, seven question
    // marks for the star, then C and two blanks; the drive goes into the byte before.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.fcb2 + 1), 11), "X???????C  ");
    // Environment: the master's strings with the host PATH and HOME in DOS form, then the path.
    EXPECT_NE(std::find(seen.env.begin(), seen.env.end(), "PATH=C:\\USR\\BIN;C:\\USR\\BIN"), seen.env.end());
    EXPECT_NE(std::find(seen.env.begin(), seen.env.end(), "COMSPEC=C:\\COMMAND.COM"), seen.env.end());
    EXPECT_NE(std::find(seen.env.begin(), seen.env.end(), "HOME=C:\\HOME\\USER"), seen.env.end());
    // The path is stored in upper case though it was given partly in lower case.
    EXPECT_EQ(seen.programPath, "C:\\TOOLS\\PROBE.EXE");
    EXPECT_EQ(seen.envOwner, seen.psp.value);
    EXPECT_EQ(seen.arenaName, "PROBE");
    // Gone again afterwards: memory and current PSP back with the parent; the DTA is left at
    // the child's PSP:0080, as DOS leaves it.
    EXPECT_EQ(largestFree(), seen.largestBefore);
    EXPECT_EQ(usedBlocks(), usedBefore);
    EXPECT_EQ(dos::currentPsp(m), root());
    EXPECT_EQ(dos::currentDta(m), Far(0x80, seen.psp.value));
}

TEST_F(ExecTest, ExitCodesAndHowProgramsEnd) {
    struct Case {
        const char* name;
        LambdaProgram::Body body;
        uint16_t returnCode;  // 4Dh: AH how, AL code
    };
    // Each body ends the program another way. In the expected word the high byte tells how: 0 for
    // a normal end, 1 for Ctrl-C. 4Ch with AL = 0x2A gives 0x002A, and the value a body returns
    // counts only in the first case.
    std::vector<Case> cases = {
        {"return from main", [](Machine&, dos::ProgramContext&) { return 3; }, 0x0003},
        {"4Ch",
         [](Machine& mm, dos::ProgramContext&) {
             Regs r = ahRegs(0x4C, 0x2A);
             mm.interrupt(0x21, r);
             ADD_FAILURE() << "4Ch returned";
             return 1;
         },
         0x002A},
        {"INT 20h",
         [](Machine& mm, dos::ProgramContext&) {
             Regs r;
             mm.interrupt(0x20, r);
             return 1;
         },
         0x0000},
        {"halt from deep inside", [](Machine&, dos::ProgramContext&) -> int { throw dos::ProgramHalt{9}; }, 0x0009},
        {"INT 23h default handler",
         [](Machine& mm, dos::ProgramContext&) {
             Regs r;
             mm.interrupt(0x23, r);
             return 1;
         },
         0x0100},
    };
    uint16_t free0 = largestFree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addProgram("END.EXE", c.body);
        // Run through 4B00h, so the command interpreter is the parent and can ask for the result
        // with 4Dh.
        Regs r = execThroughDos("END.EXE", "");
        ASSERT_FALSE(r.cf()) << "AX=" << r.ax();
        EXPECT_EQ(int21(0x4D).ax(), c.returnCode);
        EXPECT_EQ(int21(0x4D).ax(), 0) << "the code is given once";
        EXPECT_EQ(largestFree(), free0);
        EXPECT_EQ(dos::currentPsp(m), root());
        EXPECT_EQ(dos::inDosFlag(m), 0);
    }
}

TEST_F(ExecTest, ErrorsLeaveMemoryAsItWas) {
    uint16_t free0 = largestFree();
    size_t blocks0 = usedBlocks();
    // 700 KB cannot fit in the 640 KB of conventional memory, so loading ends in error 8,
    // insufficient memory.
    addProgram(
        "HUGE.EXE", [](Machine&, dos::ProgramContext&) { return 0; }, 700u * 1024);
    struct Case {
        const char* path;
        uint16_t error;
    } cases[] = {{"NOSUCH.EXE", 2}, {"HUGE.EXE", 8}, {"", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Regs r = execThroughDos(c.path, "");
        EXPECT_TRUE(r.cf());
        EXPECT_EQ(r.ax(), c.error);
        EXPECT_EQ(largestFree(), free0);
        EXPECT_EQ(usedBlocks(), blocks0);
    }
    // AL = 3 loads an overlay, which is refused here with error 1, invalid function.
    Regs overlay = ahRegs(0x4B, 0x03);
    EXPECT_EQ(int21(overlay).ax(), 1);
}

TEST_F(ExecTest, ChildRunsWithDosNotBusyAndReturnsToItsParent) {
    Segment parentPsp, childParent, afterChild;
    uint8_t inDosInChild = 0xEE;
    std::string childTail;
    addProgram("CHILD.COM", [&](Machine& mm, dos::ProgramContext& ctx) {
        childParent = Segment(dos::pspAt(mm, ctx.psp).parent);
        inDosInChild = dos::inDosFlag(mm);
        childTail = ctx.commandTail;
        return 4;
    });
    addProgram("PARENT.EXE", [&](Machine& mm, dos::ProgramContext& ctx) {
        parentPsp = ctx.psp;
        // Give memory back so the child fits, as a parent that runs others does.
        Regs shrink = ahRegs(0x4A);
        shrink.es = ctx.psp.value;
        shrink.b = 0x100;
        mm.interrupt(0x21, shrink);
        EXPECT_FALSE(shrink.cf());
        // Run from inside PARENT, so PARENT is the current process and becomes the child's parent.
        Regs r = execThroughDos("CHILD.COM", " one two");
        EXPECT_FALSE(r.cf()) << r.ax();
        afterChild = dos::currentPsp(mm);
        Regs code = ahRegs(0x4D);
        mm.interrupt(0x21, code);
        // The child's 4 plus 1 gives exit code 5, which shows that 4Dh delivered the child's code
        // to PARENT.
        return code.al() + 1;
    });
    dos::ExecResult res = dos::exec(m, "PARENT.EXE", "");
    ASSERT_TRUE(res.ok());
    EXPECT_EQ(res.exitCode, 5);
    EXPECT_EQ(childParent, parentPsp);
    EXPECT_EQ(inDosInChild, 0) << "a program started by 4B00h runs outside the EXEC call";
    EXPECT_EQ(childTail, " one two");
    EXPECT_EQ(afterChild, parentPsp);
}

// Ending a running program from outside it (a session whose requester went away): the
// program named ends with the programs it started, each released as on its own exit; a
// program that started it, or one not running, goes on.
TEST_F(ExecTest, EndingAProgramFromOutsideEndsItAndWhatItStarted) {
    struct Case {
        const char* what;
        bool endOuter;  // end OUTER (which started INNER) rather than INNER itself
        bool outerGoesOn;
        uint16_t returnCode;  // 4Dh after the EXEC of OUTER
    };
    // The programs are ended with CtrlC, 1, and code 7. When OUTER is ended, its EXEC reports
    // 0x0107. When INNER alone is ended, OUTER runs on and returns 9, so the word is 0x0009.
    const Case cases[] = {
        {"the program and the one it started", true, false, 0x0107},
        {"only the innermost: its parent goes on", false, true, 0x0009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Segment outer, inner;
        bool outerWentOn = false;
        // Taken before anything runs, since INNER overwrites 23h and 24h with addresses in its own
        // block, which is freed when it ends.
        Far int22Before = m.vector(0x22), int23Before = m.vector(0x23), int24Before = m.vector(0x24);
        addProgram("INNER.EXE", [&](Machine& mm, dos::ProgramContext& ctx) {
            inner = ctx.psp;
            // Handlers of its own, as a program installs them with 25h; the loader puts the
            // ones of the PSP back.
            mm.setVector(0x23, Far(0x10, ctx.psp.value));
            mm.setVector(0x24, Far(0x20, ctx.psp.value));
            // Segment 1 is no running program's PSP, so this call must come back and leave INNER
            // running.
            dos::endProgram(mm, Segment(0x0001), 1, Termination::Normal);  // not running: returns
            // `outer` is already set, since OUTER stores its PSP before it starts INNER. Control
            // must leave this lambda here, and with OUTER named it must not come back to OUTER's
            // lambda either.
            dos::endProgram(mm, c.endOuter ? outer : inner, 7, Termination::CtrlC);
            ADD_FAILURE() << "endProgram returned";
            return 1;
        });
        addProgram("OUTER.EXE", [&](Machine& mm, dos::ProgramContext& ctx) {
            outer = ctx.psp;
            Regs shrink = ahRegs(0x4A);
            shrink.es = ctx.psp.value;
            shrink.b = 0x100;
            mm.interrupt(0x21, shrink);
            Regs r = execThroughDos("INNER.EXE", "");
            EXPECT_FALSE(r.cf()) << r.ax();
            outerWentOn = true;
            return 9;
        });
        uint16_t free0 = largestFree();
        size_t used0 = usedBlocks();
        Regs r = execThroughDos("OUTER.EXE", "");
        ASSERT_FALSE(r.cf()) << r.ax();
        EXPECT_EQ(outerWentOn, c.outerGoesOn);
        EXPECT_EQ(int21(0x4D).ax(), c.returnCode);
        EXPECT_EQ(largestFree(), free0) << "both programs' memory is free";
        EXPECT_EQ(usedBlocks(), used0);
        EXPECT_EQ(dos::currentPsp(m), root());
        EXPECT_TRUE(dos::runningPrograms(m).empty());
        EXPECT_EQ(dos::inDosFlag(m), 0);
        EXPECT_EQ(m.vector(0x22), int22Before);
        EXPECT_EQ(m.vector(0x23), int23Before) << "nothing points into freed memory";
        EXPECT_EQ(m.vector(0x24), int24Before);
    }
}

TEST_F(ExecTest, ResidentProgramKeepsExactlyWhatItAsked) {
    Segment tsr, extra;
    Far inside, outside;
    // Memory then lies as follows: the program's block cut to 0x200, the 0x10-paragraph block
    // right above it, the free rest. Function 31h keeps only 0x40 of the first, which opens a free
    // hole below the second block: 0x200 - 0x40 - 1 = 0x1bf paragraphs.
    addProgram("RES.EXE", [&](Machine& mm, dos::ProgramContext& ctx) {
        tsr = ctx.psp;
        Regs shrink = ahRegs(0x4A);
        shrink.es = ctx.psp.value;
        shrink.b = 0x200;
        mm.interrupt(0x21, shrink);
        Regs more = ahRegs(0x48);
        more.b = 0x10;
        mm.interrupt(0x21, more);
        extra = Segment(more.ax());
        // 0x30 lies within the 0x40 paragraphs kept, 0x100 in the part given back by 31h.
        inside = Far(0, uint16_t(ctx.psp.value + 0x30));
        outside = Far(0, uint16_t(ctx.psp.value + 0x100));
        mm.addEntry("test", inside, [](Machine&, Regs&) {});
        mm.addEntry("test", outside, [](Machine&, Regs&) {});
        Regs r = ahRegs(0x31, 0x07);
        r.d = 0x40;
        mm.interrupt(0x21, r);
        return 1;
    });
    dos::ExecResult res = dos::exec(m, "RES.EXE", "");
    ASSERT_TRUE(res.ok());
    EXPECT_EQ(res.how, Termination::Resident);
    EXPECT_EQ(res.exitCode, 7);
    // High byte 3 means resident; the low byte is the code 7 passed in AL.
    EXPECT_EQ(int21(0x4D).ax(), 0x0307);
    const dos::ArenaHeader& h = dos::arenaHeader(m, tsr);
    EXPECT_EQ(uint16_t(h.size), 0x40);
    EXPECT_EQ(uint16_t(h.owner), tsr.value);
    EXPECT_EQ(uint16_t(dos::arenaHeader(m, extra).owner), tsr.value) << "other blocks stay allocated";
    EXPECT_EQ(uint16_t(dos::arenaHeader(m, Segment(dos::pspAt(m, tsr).environment)).owner), tsr.value);
    EXPECT_TRUE(m.hasEntry(inside));
    EXPECT_TRUE(m.hasEntry(outside)) << "freed memory keeps its bytes until it is reused";

    // The next program gets the memory just above the resident one.
    Segment nextPsp, nextEnv;
    addProgram("NEXT.EXE", [&](Machine& mm, dos::ProgramContext& ctx) {
        nextPsp = ctx.psp;
        nextEnv = Segment(dos::pspAt(mm, ctx.psp).environment);
        return 0;
    });
    ASSERT_TRUE(dos::exec(m, "NEXT.EXE", "").ok());
    // The environment is small enough for the hole, whose header stands at tsr + 0x40, so its
    // memory starts one paragraph later. The program itself goes into the larger free memory above
    // the extra block.
    EXPECT_EQ(nextEnv.value, tsr.value + 0x40 + 1) << "environment right above the kept block";
    EXPECT_GT(nextPsp.value, extra.value);
    EXPECT_EQ(dos::pspAt(m, nextPsp).memoryTop, 0xA000);

    // DOS keeps at least six paragraphs.
    Segment tiny;
    addProgram("TINY.EXE", [&](Machine& mm, dos::ProgramContext& ctx) {
        tiny = ctx.psp;
        Regs r = ahRegs(0x31, 0);
        r.d = 2;
        mm.interrupt(0x21, r);
        return 0;
    });
    ASSERT_TRUE(dos::exec(m, "TINY.EXE", "").ok());
    EXPECT_EQ(uint16_t(dos::arenaHeader(m, tiny).size), 6);
}

TEST_F(ExecTest, FileHooksSeeEveryProcessStartAndEnd) {
    std::vector<std::string> calls;
    dos::ProcessFileHooks hooks;
    hooks.inheritHandles = [&](Machine& mm, Segment parent, Segment child) {
        // PSP addresses depend on the memory layout, so the parent is logged as a number: 0 for no
        // parent, 1 for the command interpreter, 2 for another program.
        calls.push_back("inherit " + std::to_string(parent.value == 0 ? 0 : parent == root() ? 1 : 2));
        // Leaves a mark in the child's handle table that the close hook logs, so `close 0` also
        // shows that the PSP is still intact when that hook runs.
        dos::pspAt(mm, child).handles[0] = 0;  // stdin open on file 0
        (void)child;
    };
    hooks.closeAllHandles = [&](Machine& mm, Segment psp) {
        calls.push_back("close " + std::to_string(dos::pspAt(mm, psp).handles[0]));
    };
    // No file there (the programs are built in), under the full path the file system gives.
    hooks.openProgramFile = [](Machine&, std::string_view path) {
        // The failed lookup still carries the full path; the loader then finds the built-in
        // program and hands that path to it.
        dos::FileLookup f;
        f.error = dos::Error::FileNotFound;
        f.fullPath = "D:\\WORK\\" + std::string(path);
        return f;
    };
    // Installing the hooks at once gives handles to the process already running, so `inherit 0` is
    // logged before any exec.
    dos::setProcessFileHooks(m, hooks);
    EXPECT_EQ(calls, (std::vector<std::string>{"inherit 0"})) << "the first process gets its handles";
    std::string path;
    addProgram("H.EXE", [&](Machine&, dos::ProgramContext& ctx) {
        path = ctx.programPath;
        return 0;
    });
    addProgram("T.EXE", [&](Machine& mm, dos::ProgramContext&) {
        Regs r = ahRegs(0x31);
        r.d = 0x20;
        mm.interrupt(0x21, r);
        return 0;
    });
    ASSERT_TRUE(dos::exec(m, "H.EXE", "").ok());
    EXPECT_EQ(path, "D:\\WORK\\H.EXE");
    ASSERT_TRUE(dos::exec(m, "T.EXE", "").ok());
    // H.EXE adds an inherit and a close; T.EXE, ended with 31h, adds only an inherit.
    EXPECT_EQ(calls, (std::vector<std::string>{"inherit 0", "inherit 1", "close 0", "inherit 1"}))
        << "a resident program keeps its files open";
}

}  // namespace
}  // namespace pc::test
