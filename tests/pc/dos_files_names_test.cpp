// DOS names over host names: case, 8.3 aliases, refused characters, the drive root as a
// wall, and the NAME.EXE rule.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "dos_files_fixture.h"
#include "pc/dos/dos_names.h"
#include "pc/dos/file_system.h"

namespace pc::dos::test {
namespace {

using DosLookupTest = DosFilesTest;

// These rules work on strings alone, so the test runs without a machine or a drive.
TEST(DosNameRules, PatternsAndAliases) {
    struct Pattern {
        const char* in;
        const char* fcb;  // nullptr: refused
    } patterns[] = {
        {"*.*", "???????????"},
        {"*", "????????   "},
        {"readme.txt", "README  TXT"},
        {"A?C.*", "A?C     ???"},
        {"AB*CD.T*X", "AB??????T??"},
        {"NOTES.", "NOTES      "},
        {"VERYLONGNAME.TEXT", "VERYLONGTEX"},
        {"A.B.C", nullptr},
        {"A|B", nullptr},
        {".", nullptr},
        {"A B", nullptr},
        {"", nullptr},
    };
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.in);
        auto f = patternOf(p.in);
        if (!p.fcb) {
            EXPECT_FALSE(f);
            continue;
        }
        ASSERT_TRUE(f);
        // The result has a fixed length and the string is built from exactly 11 characters,
        // without relying on a terminator.
        EXPECT_EQ(std::string(f->data(), 11), p.fcb);
    }
    // An alias drops spaces and leading dots, turns to upper case, keeps up to six characters of
    // the name and three of the last extension, and adds a number. "my long name.text" becomes
    // "MYLONG", "~1" and "TEX"; "archive.tar.gz" takes "GZ" from its last dot. Characters DOS
    // refuses, such as + and =, become '_', and a name with nothing left gets a single '_'.
    struct Alias {
        const char* host;
        const char* alias;
    } aliases[] = {
        {"my long name.text", "MYLONG~1.TEX"},
        {".bashrc", "BASHRC~1"},
        {"archive.tar.gz", "ARCHIV~1.GZ"},
        {"a+b=c.txt", "A_B_C~1.TXT"},
        {"...", "_~1"},
        // Characters CP437 lacks, and bytes that are not UTF-8, become '_' one for one.
        {"\xe2\x82\xac.txt", "_~1.TXT"},
        {"caf\xff.txt", "CAF_~1.TXT"},
        {"na\xc3\xafve notes.txt", "NA\x8bVEN~1.TXT"},
    };
    for (const Alias& a : aliases) {
        SCOPED_TRACE(a.host);
        // None of these names is a valid 8.3 name in itself, which is what makes an alias
        // necessary.
        EXPECT_FALSE(shortNameOf(a.host));
        EXPECT_EQ(aliasName(aliasStemOf(a.host), 1), a.alias);
    }
    // Host names are UTF-8; a name whose characters CP437 has is its own 8.3 name in CP437.
    EXPECT_EQ(shortNameOf("caf\xc3\xa9.txt"), "CAF\x82.TXT");
    EXPECT_EQ(shortNameOf("na\xc3\xafve.txt"), "NA\x8bVE.TXT");
    // A longer number takes room from the stem: "LONGF" and "~12" together still fill eight
    // characters, where "~1" would leave six for the stem.
    EXPECT_EQ(aliasName(aliasStemOf("longfilename.txt"), 12), "LONGF~12.TXT");
    EXPECT_EQ(*shortNameOf("readme.txt"), "README.TXT");
}

TEST_F(DosLookupTest, CaseInsensitiveLookupPrefersTheExactName) {
    hostFile("ReadMe.Txt", "mixed");
    hostFile("UPPER.TXT", "upper");
    hostFile("upper.txt", "lower");
    // An exact match wins, so UPPER.TXT and upper.txt each open their own file. "Upper.Txt"
    // matches neither exactly and goes to the file that holds the plain 8.3 name, UPPER.TXT; the
    // other one is also reached as UPPER~1.TXT.
    struct Case {
        const char* dos;
        const char* content;
    } cases[] = {
        {"README.TXT", "mixed"}, {"readme.txt", "mixed"}, {"UPPER.TXT", "upper"},
        {"upper.txt", "lower"},  {"Upper.Txt", "upper"},  {"UPPER~1.TXT", "lower"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        uint16_t h = open(c.dos);
        EXPECT_EQ(read(h, 10), c.content);
        close(h);
    }
    // Creating a name that exists under another case rewrites that file, not a twin.
    close(create("README.TXT"));
    EXPECT_EQ(hostContent("ReadMe.Txt"), "");
    // This relies on a host file system that tells case apart; a second file would otherwise not
    // be visible as one.
    EXPECT_FALSE(hostExists("readme.txt"));
}

TEST_F(DosLookupTest, LongHostNamesListedAndOpenedByTheirAliases) {
    hostFile("longfilename.txt", "first");
    hostFile("longfilestory.txt", "second");
    hostFile("LONGFI~1.TXT", "claims its own name");
    hostFile("notes for later.md", "notes");
    std::vector<std::string> names;
    // A host file is really called LONGFI~1.TXT and keeps that name, so the numbers for the long
    // names with the same stem start at 2 and follow the sorted order.
    DirectoryListing list = listDirectory(m, "D:\\");
    for (const ListedEntry& e : list.entries) names.push_back(e.name + "=" + e.hostName);
    EXPECT_EQ(names, (std::vector<std::string>{"LONGFI~1.TXT=LONGFI~1.TXT", "LONGFI~2.TXT=longfilename.txt",
                                               "LONGFI~3.TXT=longfilestory.txt", "NOTESF~1.MD=notes for later.md"}));
    // Besides its alias, the full long name also opens the file, although "LONGFILENAME" has more
    // than eight characters.
    struct Case {
        const char* dos;
        const char* content;
    } cases[] = {
        {"LONGFI~2.TXT", "first"},
        {"longfi~3.txt", "second"},
        {"NOTESF~1.MD", "notes"},
        {"LONGFILENAME.TXT", "first"},
        {"LONGFI~1.TXT", "claims its own name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        uint16_t h = open(c.dos);
        EXPECT_EQ(read(h, 30), c.content);
        close(h);
    }
    // The alias is a name: writing through it changes the long-named file.
    uint16_t h = open("LONGFI~2.TXT", 2);
    // The new text is as long as the old "first", so no tail of the old contents remains after it.
    write(h, "FIRST");
    close(h);
    EXPECT_EQ(hostContent("longfilename.txt"), "FIRST");
    // An alias keeps naming its file while names come and go beside it: a new name that
    // sorts first does not take it, and the alias of a deleted file is not handed on.
    hostFile("longfilea.txt", "newcomer");
    // Files are removed and added directly on the host, without a DOS call, so the next listing
    // has to notice the changes itself.
    std::filesystem::remove(host("longfilestory.txt"));
    hostFile("longfilezzz.txt", "late");
    names.clear();
    for (const ListedEntry& e : listDirectory(m, "D:\\").entries) names.push_back(e.name + "=" + e.hostName);
    // The listing is sorted by host name while the numbers follow the order of assignment:
    // longfilename.txt keeps 2, the 3 of the deleted file stays unused, and the two new files get
    // 4 and 5.
    EXPECT_EQ(names, (std::vector<std::string>{"LONGFI~1.TXT=LONGFI~1.TXT", "LONGFI~4.TXT=longfilea.txt",
                                               "LONGFI~2.TXT=longfilename.txt", "LONGFI~5.TXT=longfilezzz.txt",
                                               "NOTESF~1.MD=notes for later.md"}));
    // The alias of the deleted file gives "file not found" and does not lead to one of the
    // newcomers.
    EXPECT_EQ(err(withPath(0x3D, "LONGFI~3.TXT")), 2);
    // Host paths in DOS form, as EXEC translates the host PATH.
    EXPECT_EQ(dosPathOfHost(m, host("notes for later.md")), "D:\\NOTESF~1.MD");
    // The double slash and the "x/.." pair are folded away before the lookup, although no
    // directory x exists.
    EXPECT_EQ(dosPathOfHost(m, root_ + "//x/../longfilename.txt"), "D:\\LONGFI~2.TXT");
    EXPECT_EQ(dosPathOfHost(m, "/etc"), std::nullopt) << "no drive maps it";
}

// Host directories in DOS form, as EXEC translates PATH: a name that fits 8.3 is its own DOS
// name unless a name before it differs only in case, which takes it first.
TEST_F(DosLookupTest, HostPathsInDosFormWithNamesEqualButForCase) {
    // The two directories differ in case alone. TOOLS sorts before tools and takes the plain name,
    // which leaves TOOLS~1 for the second.
    hostFile("TOOLS/bin/a");
    hostFile("tools/bin/a");
    hostFile("Work/bin/a");
    hostFile("plain/sub dir/a");
    // Each component is translated on its own: "plain" fits as it is, while "sub dir" loses its
    // space and becomes SUBDIR~1.
    struct Case {
        const char* host;
        const char* dos;
    } cases[] = {
        {"TOOLS/bin", "D:\\TOOLS\\BIN"},
        {"tools/bin", "D:\\TOOLS~1\\BIN"},
        {"Work/bin", "D:\\WORK\\BIN"},
        {"plain/sub dir", "D:\\PLAIN\\SUBDIR~1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(dosPathOfHost(m, host(c.host)), c.dos);
    }
    // Through the alias the second directory is reached.
    hostFile("tools/bin/only-here.txt", "second");
    // The file exists in the second directory alone, so the open below can succeed only if TOOLS~1
    // leads there and not to TOOLS.
    EXPECT_EQ(hostExists("TOOLS/bin/only-here.txt"), false);
    // "only-here" has nine characters, one too many, so the file itself is also reached by an
    // alias.
    uint16_t h = open("TOOLS~1\\BIN\\ONLY-H~1.TXT");
    EXPECT_EQ(read(h, 10), "second");
    close(h);
}

TEST_F(DosLookupTest, RefusedCharactersGiveDosErrors) {
    hostFile("sub/ok.txt");
    // For an open, the position of the bad name decides the error: "A|B.TXT" is the last component
    // and gives 2 (file not found), while "A<B" stands before a file name and gives 3 (path not
    // found). A create with a bad last name gives 3 instead. Error 5 marks a name that is taken by
    // a directory, both when opening it and when making it again.
    struct Case {
        uint8_t ah;
        const char* path;
        uint16_t error;
    } cases[] = {
        {0x3D, "A|B.TXT", 2},
        {0x3D, "*.TXT", 2},
        {0x3D, "SUB\\O?.TXT", 2},
        {0x3D, "A<B\\OK.TXT", 3},
        {0x3D, "S*B\\OK.TXT", 3},
        {0x3D, "SUB\\\\OK.TXT", 3},
        {0x3C, "A|B.TXT", 3},
        {0x3C, "NEW?.TXT", 3},
        {0x3C, "A.B.C", 3},
        {0x3C, "SUB\\", 3},
        {0x39, "A+B", 3},
        {0x39, "SUB", 5},
        {0x41, "*.*", 2},
        {0x41, "SUB\\A\"B", 2},
        {0x43, "SUB\\[X]", 2},
        {0x3B, "SUB\\OK.TXT", 3},
        {0x3B, "NOPE", 3},
        {0x3D, "NOPE\\OK.TXT", 3},
        {0x3D, "SUB\\NOPE.TXT", 2},
        {0x3D, "Q:\\OK.TXT", 3},
        {0x3D, "", 3},
        {0x3D, "SUB", 5},
        {0x3D, "SUB\\OK.TXT\\X", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.ah) << " " << c.path);
        Regs r = withPath(c.ah, c.path);
        EXPECT_EQ(err(r), c.error);
        // Of the functions in the table, open and create return a handle in AX, so the close is
        // limited to these two.
        if (!r.cf() && (c.ah == 0x3D || c.ah == 0x3C)) close(r.ax());
    }
    // New names would be stored in lower case, so that is the spelling to look for on the host.
    EXPECT_FALSE(hostExists("a|b.txt"));
    EXPECT_FALSE(hostExists("new?.txt"));
}

TEST_F(DosLookupTest, DotDotNeverClimbsAboveTheDriveRoot) {
    hostFile("inside.txt", "inside");
    hostFile("a/b/deep.txt", "deep");
    // This is the name that TearDown removes as well, so the directory goes away even when an
    // assertion ends the test early.
    std::string outside = root_ + "-outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/secret.txt") << "secret";

    // The current directory is two levels deep, so three or more ".." components ask for a place
    // above the root.
    ASSERT_EQ(err(withPath(0x3B, "\\A\\B")), 0);
    // Surplus ".." components stay at the root, so four of them from \A\B still find INSIDE.TXT
    // there. The last row names the outside directory in the form its alias would have if the
    // climb went on into the parent directory.
    struct Case {
        const char* path;
        const char* content;  // nullptr: must not open
    } cases[] = {
        {"..\\..\\..\\..\\INSIDE.TXT", "inside"},
        {"D:..\\..\\..\\A\\B\\DEEP.TXT", "deep"},
        {"\\..\\..\\INSIDE.TXT", "inside"},
        {"..\\..\\..\\DOSFIL~1\\SECRET.TXT", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Regs r = withPath(0x3D, c.path);
        if (!c.content) {
            EXPECT_TRUE(r.cf());
            continue;
        }
        ASSERT_FALSE(r.cf()) << r.ax();
        EXPECT_EQ(read(r.ax(), 10), c.content);
        close(r.ax());
    }
    EXPECT_EQ(err(withPath(0x3B, "..\\..\\..\\..")), 0);
    // The buffer is filled with 55h first, so the empty string found afterwards must have been
    // written by the call.
    m.mem().fill(Far(0x200, kBuf).linear(), 0x55, 64);
    Regs r = ahRegs(0x47);
    // Drive 0 means the current drive, which SetUp made D:.
    r.d = 0;
    r.ds = kBuf;
    r.si = 0x200;
    ASSERT_FALSE(dos(r).cf());
    EXPECT_EQ(m.mem().readString(Far(0x200, kBuf)), "") << "the root, not above it";

    // Symlinks that lead out of the drive are refused; those that stay inside work.
    symlink(outside.c_str(), host("outdir").c_str());
    symlink((outside + "/secret.txt").c_str(), host("outfile.txt").c_str());
    // This link also has an absolute target, but one below the drive's directory; where it leads
    // decides, not how it is written.
    symlink(host("a").c_str(), host("indir").c_str());
    // A directory link to the outside breaks the path and gives 3, while a file link as the last
    // component gives 5. The create is refused in the same way, so the outside file is not
    // truncated.
    EXPECT_EQ(err(withPath(0x3D, "OUTDIR\\SECRET.TXT")), 3);
    EXPECT_EQ(err(withPath(0x3D, "OUTFILE.TXT")), 5);
    EXPECT_EQ(err(withPath(0x3C, "OUTFILE.TXT")), 5);
    EXPECT_EQ(err(withPath(0x3B, "OUTDIR")), 3);
    uint16_t h = open("INDIR\\B\\DEEP.TXT");
    EXPECT_EQ(read(h, 10), "deep");
    close(h);
    // The refused links are left out of listings too, so DOS programs do not see names they could
    // not open.
    for (const ListedEntry& e : listDirectory(m, "D:\\").entries) {
        EXPECT_NE(e.hostName, "outdir");
        EXPECT_NE(e.hostName, "outfile.txt");
    }
    std::filesystem::remove_all(outside);
}

// DOS names are CP437, host names UTF-8: names outside ASCII open the host's files, new ones
// are created in UTF-8, long names with spaces open (and so create over) their files, and a
// create over an existing host file truncates that very file.
TEST_F(DosLookupTest, NamesOutsideAsciiAndLongNamesReachTheirHostFiles) {
    hostFile("na\xc3\xafve.txt", "naive");
    hostFile("my file.txt", "spaced");
    hostFile("Notes.TXT", "notes");
    hostFile("deep dir/inner.txt", "inner");
    // The byte 8Bh is the CP437 form of the character that UTF-8 writes as C3h AFh, and it matches
    // whether the letters around it are upper or lower case. The three rows for "my file.txt"
    // reach it by its full name in both cases and by its alias.
    struct Case {
        const char* dos;   // CP437
        const char* host;  // the host file it must reach
    } cases[] = {
        {"NA\x8bVE.TXT", "na\xc3\xafve.txt"},
        {"na\x8bve.txt", "na\xc3\xafve.txt"},
        {"MY FILE.TXT", "my file.txt"},
        {"my file.txt", "my file.txt"},
        {"MYFILE~1.TXT", "my file.txt"},
        {"NOTES.TXT", "Notes.TXT"},
        {"DEEP DIR\\INNER.TXT", "deep dir/inner.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        // The inode is compared before and after the create: a file deleted and made anew under
        // the same name could pass a check of name and contents alone.
        struct stat before, after;
        ASSERT_EQ(stat(host(c.host).c_str(), &before), 0);
        // The contents are kept because the create below empties the file; they are written back
        // so that later rows for the same file find them again.
        std::string content = hostContent(c.host);
        uint16_t h = open(c.dos);
        EXPECT_EQ(read(h, 20), content);
        close(h);
        // Counting the entries of the root shows whether the create added a second file beside the
        // existing one.
        auto namesBefore = std::distance(std::filesystem::directory_iterator(root_), {});
        h = create(c.dos);
        write(h, content);
        close(h);
        ASSERT_EQ(stat(host(c.host).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "truncated and written in place";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_), {}), namesBefore);
        EXPECT_EQ(hostContent(c.host), content);
    }
    close(create("CR\x8aME.TXT"));
    EXPECT_TRUE(hostExists("cr\xc3\xa8me.txt")) << "a new name is UTF-8 on the host";
    // The name has a space and no host file to match. An existing "my file.txt" could be opened
    // and created over, but a new file needs a valid 8.3 name.
    EXPECT_EQ(err(withPath(0x3C, "NEW FILE.TXT")), 3) << "a new name must be one DOS can hold";
    EXPECT_FALSE(hostExists("new file.txt"));
    bool listed = false;
    for (const ListedEntry& e : listDirectory(m, "D:\\").entries)
        listed |= e.name == "NA\x8bVE.TXT" && e.hostName == "na\xc3\xafve.txt";
    EXPECT_TRUE(listed) << "listed under its CP437 8.3 name";
}

// A directory swapped for a symlink to outside the drive, back and forth, while DOS opens and
// lists through it: whatever the timing, nothing outside is opened or listed.
TEST_F(DosLookupTest, ADirectorySwappedForASymlinkNeverLeadsOutside) {
    std::string outside = root_ + "-outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/outside.txt") << "outside";
    hostFile("d/inside.txt", "inside");
    ASSERT_EQ(symlink(outside.c_str(), host("alt").c_str()), 0);
    // The flag is shared by two threads, so it is atomic; the other thread reads it on each turn
    // of its loop.
    std::atomic<bool> stop{false};
    // RENAME_EXCHANGE swaps both names in one step, so neither is missing in between: at any
    // moment one of them is the real directory and the other is the link.
    std::thread flipper([&] {
        while (!stop) renameat2(AT_FDCWD, host("d").c_str(), AT_FDCWD, host("alt").c_str(), RENAME_EXCHANGE);
    });
    int insideOpened = 0, outsideOpened = 0, outsideListed = 0;
    for (int i = 0; i < 10000; ++i) {
        // The call is made directly because the fixture's open() reports a refusal as a test
        // failure, and here a refusal is expected whenever D is the link.
        Regs in = withPath(0x3D, "D\\INSIDE.TXT");
        if (!in.cf()) {
            ++insideOpened;
            close(in.ax());
        }
        // Odd rounds go through D and even rounds through ALT, so both names are tried while they
        // change roles.
        Regs out = withPath(0x3D, i % 2 ? "D\\OUTSIDE.TXT" : "ALT\\OUTSIDE.TXT");
        if (!out.cf()) {
            ++outsideOpened;
            close(out.ax());
        }
        for (const ListedEntry& e : listDirectory(m, i % 2 ? "D:\\D" : "D:\\ALT").entries)
            if (e.hostName == "outside.txt") ++outsideListed;
    }
    stop = true;
    // The thread uses local variables of this test by reference, so it must have ended before they
    // go out of scope.
    flipper.join();
    EXPECT_EQ(outsideOpened, 0);
    EXPECT_EQ(outsideListed, 0);
    // Without this check the test would also pass if every open failed, and the two zero counts
    // would prove nothing.
    EXPECT_GT(insideOpened, 0);
}

TEST_F(DosLookupTest, ExeNameFindsAnExecutableWithoutExtension) {
    hostFile("tool", "binary");
    chmod(host("tool").c_str(), 0755);
    hostFile("data", "plain");
    hostFile("both", "bare");
    chmod(host("both").c_str(), 0755);
    hostFile("both.exe", "dos exe");
    // A missing NAME.EXE falls back to the host file NAME if that file has an execute permission:
    // "tool" has it and "data" does not. A real "both.exe" comes before the bare "both", and the
    // rule does not extend to .COM.
    struct Case {
        const char* dos;
        const char* content;  // nullptr: file not found
    } cases[] = {
        {"TOOL.EXE", "binary"},  {"tool.exe", "binary"}, {"DATA.EXE", nullptr},
        {"BOTH.EXE", "dos exe"}, {"TOOL.COM", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        Regs r = withPath(0x3D, c.dos);
        if (!c.content) {
            EXPECT_EQ(err(r), 2);
            continue;
        }
        ASSERT_FALSE(r.cf());
        EXPECT_EQ(read(r.ax(), 10), c.content);
        close(r.ax());
    }
    HostFile f = resolveExistingFile(m, "D:\\TOOL.EXE");
    EXPECT_EQ(f.error, Error::None);
    EXPECT_EQ(f.hostPath, host("tool"));
    // The DOS path keeps the name as it was asked for, with its extension, while the host path
    // names the real file without one.
    EXPECT_EQ(f.dosPath, "D:\\TOOL.EXE");
    EXPECT_EQ(resolveExistingFile(m, "D:\\DATA.EXE").error, Error::FileNotFound);

    // The find functions put a block of 43 bytes in the disk transfer area with the name at 1Eh.
    // It is cleared first so that no earlier name can be mistaken for the result.
    m.mem().fill(dta().linear(), 0, 43);
    ASSERT_EQ(err(withPath(0x4E, "TOOL.EXE", 0, 0)), 0);
    EXPECT_EQ(m.mem().readString(dta() + 0x1E), "TOOL.EXE");
}

TEST_F(DosLookupTest, RenameAndDelete) {
    hostFile("old.txt", "old");
    hostFile("taken.txt", "taken");
    hostFile("dir/inner.txt");
    hostFile("hidden.txt");
    ASSERT_EQ(err(withPath(0x43, "HIDDEN.TXT", 1, 0x02)), 0);
    // The old name is passed in DS:DX and the new one in ES:DI; they lie 200h bytes apart in one
    // segment so that they do not overlap.
    auto rename = [&](const std::string& from, const std::string& to) {
        m.mem().writeString(Far(0x300, kBuf), to);
        m.mem().writeString(Far(0x100, kBuf), from);
        Regs r = ahRegs(0x56);
        r.ds = kBuf;
        r.d = 0x100;
        r.es = kBuf;
        r.di = 0x300;
        return err(dos(r));
    };
    // The rows run in order on the same files. The refused renames must leave OLD.TXT in place for
    // the last row, and that row needs DIR2, which the row before it creates. Renaming a file to
    // its own name counts as an existing target (5), another drive gives 11h, and a hidden file is
    // not found (2).
    struct Case {
        const char* from;
        const char* to;
        uint16_t error;
    } cases[] = {
        {"OLD.TXT", "TAKEN.TXT", 5},       {"OLD.TXT", "old.TXT", 5},      {"NONE.TXT", "X.TXT", 2},
        {"OLD.TXT", "C:\\X.TXT", 0x11},    {"OLD.TXT", "NODIR\\X.TXT", 3}, {"OLD.TXT", "A|B", 3},
        {"HIDDEN.TXT", "SEEN.TXT", 2},     {"DIR", "DIR\\INNER\\X", 3},    {"DIR", "DIR2", 0},
        {"OLD.TXT", "DIR2\\MOVED.TXT", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_EQ(rename(c.from, c.to), c.error);
    }
    EXPECT_EQ(hostContent("taken.txt"), "taken");
    EXPECT_EQ(hostContent("dir2/moved.txt"), "old");

    ASSERT_EQ(err(withPath(0x43, "TAKEN.TXT", 1, 0x01)), 0);
    // Error 5 covers three different targets here: a read-only file, a directory and the device
    // NUL. The hidden file is reported as not found, as it is when renaming.
    struct Delete {
        const char* path;
        uint16_t error;
    } deletes[] = {{"TAKEN.TXT", 5}, {"HIDDEN.TXT", 2}, {"DIR2", 5}, {"NUL", 5}, {"DIR2\\MOVED.TXT", 0}};
    for (const Delete& d : deletes) {
        SCOPED_TRACE(d.path);
        EXPECT_EQ(err(withPath(0x41, d.path)), d.error);
    }
    EXPECT_FALSE(hostExists("dir2/moved.txt"));
    EXPECT_TRUE(hostExists("taken.txt"));
}

}  // namespace
}  // namespace pc::dos::test
