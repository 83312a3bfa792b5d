// Loading, saving, backups, blocks to and from files and printing, against real host files
// through the PC's DOS (drive D: is a temporary host directory).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ed_fixture.h"
#include "pc/machine.h"

namespace editor::test {
namespace {

using namespace cmd;
using Lines = std::vector<std::string>;

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/edfile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        settings.drives[3].hostDir = root;
        settings.emsKb = 0;
        settings.lpt[1] = root + "/printer.out";
    }
    void TearDown() override {
        e.reset();
        std::filesystem::permissions(root, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(root);
    }
    Ed& ed(uint32_t heapBytes = 0x40000, uint32_t options = opt::Initial | opt::WordWrap) {
        e = std::make_unique<Ed>(78, 19, heapBytes, options, &settings);
        return *e;
    }

    std::string host(const std::string& rel) const { return root + "/" + rel; }
    void put(const std::string& rel, const std::string& content) {
        std::ofstream(host(rel), std::ios::binary) << content;
    }
    std::string get(const std::string& rel) const {
        std::ifstream in(host(rel), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& rel) const {
        struct stat st;
        return stat(host(rel).c_str(), &st) == 0;
    }
    // Loads `content` from D:\<name> and saves it back to D:\<out>.
    std::string roundTrip(const std::string& content, Lines* lines = nullptr) {
        put("in.txt", content);
        Ed& x = ed();
        x.ed->clearOption(opt::MakeBackup);
        EXPECT_TRUE(x.ed->load(x.m, "d:\\in.txt", true));
        if (lines) *lines = x.lines();
        EXPECT_TRUE(x.ed->save(x.m, "D:\\OUT.TXT"));
        return get("out.txt");
    }

    std::string root;
    pc::Settings settings;
    std::unique_ptr<Ed> e;
};

TEST_F(FileTest, LoadAndSaveRoundTrips) {
    struct Case {
        const char* name;
        std::string file;
        Lines lines;
        std::string saved;
    } cases[] = {
        {"a last line without a line end", "abc\r\ndef", {"abc", "def", ""}, "abc\r\ndef\r\n"},
        {"Ctrl+Z ends the file", "a\x1a" "b\r\n", {"a", ""}, "a\r\n"},
        {"a bare LF inside a CR LF file stays in the line", "ab\r\ncd\nef\r\n",
         {"ab", "cd\nef", ""}, "ab\r\ncd\nef\r\n"},
        {"an empty file is saved as one CR LF", "", {""}, "\r\n"},
        {"trailing spaces are kept", "ab  \r\n \r\n", {"ab  ", "", ""}, "ab  \r\n\r\n"},
        {"a CR alone ends a line", "a\rb\r\n", {"a", "b", ""}, "a\r\nb\r\n"},
        {"a Unix file", "one\ntwo\n\nthree  \n", {"one", "two", "", "three  ", ""},
         "one\ntwo\n\nthree  \n"},
        {"a Unix file keeps CRs as characters", "a\nb\rc\n", {"a", "b\rc", ""}, "a\nb\rc\n"},
        {"tabs are expanded", "\tx\r\nab\ty\r\n", {"        x", "ab      y", ""},
         "        x\r\nab      y\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines;
        EXPECT_EQ(roundTrip(c.file, &lines), c.saved);
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(e->script.errors.empty());
    }
}

TEST_F(FileTest, AUnixFileComesBackByteForByteAfterAnEdit) {
    put("unix.txt", "first\nsecond\nthird\n");
    Ed& x = ed();
    ASSERT_TRUE(x.ed->load(x.m, "D:\\UNIX.TXT", true));
    EXPECT_TRUE(x.ed->unixLineEnds());
    x.at(2, 7);
    x.type("!");
    ASSERT_TRUE(x.ed->save(x.m, "D:\\UNIX.TXT"));
    EXPECT_EQ(get("unix.txt"), "first\nsecond!\nthird\n");
    EXPECT_EQ(get("unix.bak"), "first\nsecond\nthird\n");
}

TEST_F(FileTest, ALineOver255CharactersIsCutAndTheUserTold) {
    put("long.txt", std::string(300, 'x') + "\r\nnext\r\n");
    Ed& x = ed();
    ASSERT_TRUE(x.ed->load(x.m, "D:\\LONG.TXT", true));
    EXPECT_EQ(x.lines(), (Lines{std::string(255, 'x'), "next", ""}));
    ASSERT_EQ(x.errorCodes(), std::vector<uint16_t>{err::LinesCut});
    EXPECT_EQ(x.script.errors[0].second, "A line longer than 255 characters was cut");
}

TEST_F(FileTest, LoadingSetsTheNameAndClearsTheState) {
    put("a.txt", "one\r\ntwo\r\n");
    Ed& x = ed();
    x.type("junk");
    x.run(SetMarker0);
    ASSERT_TRUE(x.ed->load(x.m, "d:\\a.txt", true));
    EXPECT_EQ(x.ed->fileName(), "D:\\A.TXT");
    EXPECT_TRUE(x.ed->testOption(opt::NameChanged));
    EXPECT_FALSE(x.ed->testOption(opt::Modified));
    EXPECT_FALSE(x.ed->marker(0).set());
    EXPECT_EQ(x.cursor(), (std::pair<int32_t, int>{1, 1}));
    EXPECT_EQ(x.script.messages, (Lines{"Loading D:\\A.TXT...", ""}));
}

TEST_F(FileTest, MissingFiles) {
    Ed& x = ed();
    EXPECT_FALSE(x.ed->load(x.m, "D:\\NONE.TXT", true));
    EXPECT_EQ(x.errorCodes(), std::vector<uint16_t>{err::NotFound});
    EXPECT_EQ(x.script.errors[0].second, "D:\\NONE.TXT not found");
    EXPECT_TRUE(x.ed->load(x.m, "D:\\NEW.TXT", false));  // a new file
    EXPECT_EQ(x.ed->fileName(), "D:\\NEW.TXT");
    EXPECT_EQ(x.lines(), Lines{""});
}

TEST_F(FileTest, TwoSavesLeaveTheFirstVersionInTheBackup) {
    Ed& x = ed();
    ASSERT_TRUE(x.ed->load(x.m, "D:\\TEST.TXT", false));
    x.type("first");
    ASSERT_TRUE(x.ed->save(x.m, x.ed->fileName()));
    EXPECT_FALSE(exists("test.bak"));
    x.run(LineEnd);
    x.type(" and second");
    ASSERT_TRUE(x.ed->save(x.m, x.ed->fileName()));
    EXPECT_EQ(get("test.bak"), "first\r\n");
    EXPECT_EQ(get("test.txt"), "first and second\r\n");
    EXPECT_EQ(x.script.messages.back(), "");
}

TEST_F(FileTest, TextTypedIntoTheFinalLineIsSaved) {
    put("f.txt", "a\r\n");
    Ed& x = ed();
    ASSERT_TRUE(x.ed->load(x.m, "D:\\F.TXT", true));
    x.run(FileEnd);
    x.type("typed");
    ASSERT_TRUE(x.ed->save(x.m, "D:\\F.TXT"));
    EXPECT_EQ(get("f.txt"), "a\r\ntyped\r\n");
}

TEST_F(FileTest, FileCommands) {
    put("notes.pas", "program notes;\r\n");
    Ed& x = ed();
    x.script.fileNames = {"d:\\notes"};
    x.run(ReadNewFile);
    EXPECT_EQ(x.ed->fileName(), "D:\\NOTES.PAS");
    EXPECT_EQ(x.lines(), (Lines{"program notes;", ""}));
    x.type("x");
    x.script.answers = {EdwinCore::No};
    x.script.fileNames = {"D:\\NOTES.PAS"};  // the same name: nothing is loaded
    x.run(ReadNewFile);
    EXPECT_EQ(x.script.prompts, (Lines{"New file: ", "File modified.  Save it?", "New file: "}));
    EXPECT_EQ(x.line(1), "xprogram notes;");
    x.script.fileNames = {"d:\\notes"};
    x.run(SaveAs);
    EXPECT_EQ(x.ed->fileName(), "D:\\NOTES.");
    EXPECT_TRUE(x.ed->testOption(opt::NameChanged));
    EXPECT_FALSE(x.ed->testOption(opt::Modified));
    EXPECT_EQ(get("notes"), "xprogram notes;\r\n");
    x.type("y");
    x.run(Save);
    EXPECT_EQ(get("notes"), "xyprogram notes;\r\n");
    EXPECT_EQ(get("notes.bak"), "xprogram notes;\r\n");
    EXPECT_FALSE(x.ed->testOption(opt::Modified));
}

TEST_F(FileTest, ReadNewFileThatFailsEndsTheLoop) {
    std::string big;
    for (int i = 0; i < 2000; ++i) big += "line " + std::to_string(i) + "\r\n";
    put("big.txt", big);
    Ed& x = ed(0x2000, (opt::Initial | opt::WordWrap) & ~opt::KeepPartial);
    x.script.fileNames = {"D:\\BIG.TXT"};
    EXPECT_FALSE(x.run(ReadNewFile));
    EXPECT_EQ(x.errorCodes(), (std::vector<uint16_t>{err::OutOfMemoryFatal, err::LoadNewFile}));
}

TEST_F(FileTest, ReadBlockInsertsTheFileAsAMarkedBlock) {
    put("three.txt", "one\r\ntwo\r\nthree\r\n");
    Ed& x = ed();
    x.setLines({"abcdef", "zz"});
    x.at(1, 3);
    x.script.fileNames = {"D:\\THREE.TXT"};
    x.run(ReadBlock);
    EXPECT_EQ(x.lines(), (Lines{"abone", "two", "threecdef", "zz"}));
    EXPECT_EQ(x.cursor(), (std::pair<int32_t, int>{1, 3}));
    EXPECT_TRUE(x.blockOn());
    EXPECT_EQ(x.pos(x.ed->blockBegin()), (std::pair<int32_t, int>{1, 3}));
    EXPECT_EQ(x.pos(x.ed->blockEnd()), (std::pair<int32_t, int>{3, 5}));
    EXPECT_TRUE(x.ed->testOption(opt::Modified));
    put("empty.txt", "");
    x.script.fileNames = {"D:\\EMPTY.TXT"};
    x.run(ReadBlock);
    EXPECT_EQ(x.errorCodes(), std::vector<uint16_t>{err::NoBlock});
}

TEST_F(FileTest, WriteAndPrintBlock) {
    Ed& x = ed();
    x.setLines({"abcdef", "ghijkl", "mnop"});
    x.at(1, 3);
    x.run(BlockBegin);
    x.at(2, 3);
    x.run(BlockEnd);
    x.script.fileNames = {"D:\\BLOCK.TXT"};
    x.run(WriteBlock);
    EXPECT_EQ(get("block.txt"), "cdef\r\ngh\r\n");
    x.shared->printerPort = 2;
    x.run(PrintBlock);
    EXPECT_EQ(get("printer.out"), "cdef\r\ngh\r\n");
    EXPECT_TRUE(x.script.errors.empty());
    EXPECT_EQ(x.script.prompts, Lines{"File to write to: "});
}

TEST_F(FileTest, PrintTheWholeText) {
    Ed& x = ed();
    x.setLines({"page one", "page two", ""});
    x.shared->printerPort = 2;
    ASSERT_TRUE(x.ed->print(x.m));
    EXPECT_EQ(get("printer.out"), "page one\r\npage two\r\n");
    EXPECT_EQ(x.script.messages.front(), "Saving LPT2...");
}

TEST_F(FileTest, TheConsoleIsRefused) {
    Ed& x = ed();
    x.setLines({"abc", "def"});
    x.script.fileNames = {"CON"};
    x.run(ReadBlock);
    x.at(1, 1);
    x.run(BlockBegin);
    x.at(2, 2);
    x.run(BlockEnd);
    x.script.fileNames = {"CON"};
    x.run(WriteBlock);
    EXPECT_EQ(x.errorCodes(), (std::vector<uint16_t>{err::Screen, err::Screen}));
    EXPECT_EQ(x.script.errors[0].second, "Cannot read file from screen");
    EXPECT_EQ(x.script.errors[1].second, "Cannot write file to screen");
    EXPECT_EQ(x.lines(), (Lines{"abc", "def"}));
}

TEST_F(FileTest, NamesDosRefusesGiveMessages) {
    Ed& x = ed();
    x.setLines({"abc", "def"});
    x.script.fileNames = {"D:\\NODIR\\X.TXT"};
    x.run(ReadBlock);
    x.at(1, 1);
    x.run(BlockBegin);
    x.at(2, 2);
    x.run(BlockEnd);
    x.script.fileNames = {"D:\\NODIR\\X.TXT"};
    x.run(WriteBlock);
    EXPECT_FALSE(x.ed->save(x.m, "D:\\NODIR\\X.TXT"));
    ASSERT_EQ(x.errorCodes(), (std::vector<uint16_t>{err::NotFound, 10003, 10003}));
    EXPECT_EQ(x.script.errors[0].second, "File not found");
    EXPECT_EQ(x.script.errors[1].second, "Unable to open file");
    EXPECT_EQ(x.script.errors[2].second, "Error saving D:\\NODIR\\X.TXT: path not found");
    EXPECT_EQ(x.lines(), (Lines{"abc", "def"}));
}

TEST_F(FileTest, AFailedSaveSaysWhyAndKeepsModified) {
    std::filesystem::create_directory(host("subdir"));
    Ed& x = ed();
    x.type("text");
    x.ed->setFileName("D:\\SUBDIR");  // a directory: DOS refuses to create it as a file
    x.ed->clearOption(opt::MakeBackup);
    x.run(Save);
    EXPECT_TRUE(x.ed->testOption(opt::Modified));
    ASSERT_EQ(x.errorCodes(), std::vector<uint16_t>{10005});
    EXPECT_EQ(x.script.errors[0].second, "Error saving D:\\SUBDIR: access denied");
    EXPECT_TRUE(std::filesystem::is_directory(host("subdir")));
}

TEST_F(FileTest, ABinaryFileLoadsWithoutHarm) {
    std::string bin;
    for (int i = 0; i < 256; ++i)
        if (i != 10 && i != 13 && i != 26 && i != 9) bin += char(i);
    put("bin.dat", bin + "\r\n" + bin);
    Ed& x = ed();
    ASSERT_TRUE(x.ed->load(x.m, "D:\\BIN.DAT", true));
    ASSERT_EQ(x.ed->lineCount(), 3);
    EXPECT_EQ(x.line(1), bin.substr(0, 252));
    EXPECT_EQ(x.line(2), bin.substr(0, 252));
    x.ed->clearOption(opt::MakeBackup);
    ASSERT_TRUE(x.ed->save(x.m, "D:\\BIN.OUT"));
    EXPECT_EQ(get("bin.out"), bin + "\r\n" + bin + "\r\n");
}

TEST_F(FileTest, AFileLargerThanTheHeap) {
    std::string big;
    for (int i = 0; i < 2000; ++i) big += "line " + std::to_string(i) + " of a long file\r\n";
    put("big.txt", big);
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        uint32_t options = opt::Initial | opt::WordWrap;
        if (!keep) options &= ~opt::KeepPartial;
        Ed& x = ed(0x6000, options);
        bool ok = x.ed->load(x.m, "D:\\BIG.TXT", true);
        EXPECT_EQ(ok, keep);
        ASSERT_EQ(x.script.errors.size(), 1u);
        EXPECT_GE(x.ed->freeHeap(), kReserve);
        if (keep) {
            EXPECT_EQ(x.script.errors[0], (std::pair<uint16_t, std::string>{err::Memory, "Out of memory, keeping partial file"}));
            EXPECT_EQ(x.ed->fileName(), "D:\\BIG.TXT");
            EXPECT_GT(x.ed->lineCount(), 10);
            Lines lines = x.lines();
            for (size_t i = 0; i + 1 < lines.size(); ++i)
                ASSERT_EQ(lines[i], "line " + std::to_string(i) + " of a long file");
        } else {
            EXPECT_EQ(x.script.errors[0], (std::pair<uint16_t, std::string>{err::OutOfMemoryFatal, "Out of memory"}));
            EXPECT_EQ(x.lines(), Lines{""});
        }
    }
}

TEST_F(FileTest, NoMemoryAtAllToLoad) {
    put("a.txt", "a\r\n");
    Ed& x = ed(0x1000);
    while (x.heap->freeTotal() > kReserve)
        if (!x.heap->allocate(8)) break;
    EXPECT_FALSE(x.ed->load(x.m, "D:\\A.TXT", true));
    EXPECT_EQ(x.script.errors[0].second, "Not enough memory to load any file");
    EXPECT_EQ(x.lines(), Lines{""});
}

// Fails the second read DOS is asked for, as a disk error part-way through a file would.
struct FailingRead {
    static inline pc::Far saved;
    static inline int reads = 0;
    static void install(pc::Machine& m) {
        saved = m.vector(0x21);
        reads = 0;
        pc::Far at(0x0000, 0x9F00);
        m.defineEntry(at, [](pc::Machine& mm, pc::Regs& r) {
            if (r.ah() == 0x3F && ++reads == 2) {
                r.setCf(true);
                r.a = 0x1E;  // read fault
                return;
            }
            mm.callFar(saved, r);
        });
        m.setVector(0x21, at);
    }
};

TEST_F(FileTest, AReadErrorPartWayKeepsTheLinesRead) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "row " + std::to_string(i) + "\r\n";
    put("err.txt", text);
    Ed& x = ed();
    FailingRead::install(x.m);
    EXPECT_FALSE(x.ed->load(x.m, "D:\\ERR.TXT", true));
    ASSERT_EQ(x.errorCodes(), std::vector<uint16_t>{err::Reading});
    EXPECT_EQ(x.script.errors[0].second, "Error reading D:\\ERR.TXT");
    EXPECT_EQ(x.ed->fileName(), "");
    Lines lines = x.lines();
    EXPECT_GT(lines.size(), 100u);
    for (size_t i = 0; i + 1 < lines.size(); ++i) ASSERT_EQ(lines[i], "row " + std::to_string(i));
}

}  // namespace
}  // namespace editor::test
