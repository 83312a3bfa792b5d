// Loading, saving, backups, blocks to and from files and printing, against real host files
// through the PC's DOS (drive D: is a temporary host directory).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host_files_fixture.h"
#include "pc/dos/directory_ops.h"
#include "pc/machine.h"

namespace editor::test {
namespace {

using namespace cmd;
using Lines = std::vector<std::string>;

// Drives a headless editor engine through its load, save, block and print commands and compares
// the resulting host bytes, text lines and reported errors. Input files go in with put(), ed()
// supplies the engine, and get() reads back what was written. Commands that ask for a name or an
// answer take it from the script's queues, so these are filled before run(). Failures part-way
// through are produced by hooking the machine's INT 21h or INT 24h vector once ed() has returned,
// or by changing the printer settings before ed() is called.
class FileTest : public HostFilesTest {
protected:
    // stat() succeeds for directories too, so a true result means only that the name is there. The
    // tests ask for lower-case names, the form in which files written through DOS appear on the
    // host.
    bool exists(const std::string& rel) const {
        struct stat st;
        return stat(host(rel).c_str(), &st) == 0;
    }
    // Loads `content` from D:\<name> and saves it back to D:\<out>.
    std::string roundTrip(const std::string& content, Lines* lines = nullptr) {
        put("in.txt", content);
        Ed& x = ed();
        // With backups off, a pass concerns just the bytes of the output file.
        x.ed->clearOption(opt::MakeBackup);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and do
        // not compile in a function that returns a string.
        EXPECT_TRUE(x.ed->load(x.m, "d:\\in.txt", true));
        // Taken before the save, so the list shows what loading alone made of the bytes.
        if (lines) *lines = x.lines();
        EXPECT_TRUE(x.ed->save(x.m, "D:\\OUT.TXT"));
        return get("out.txt");
    }
};

// The first line end met decides the mode for the whole text. LF first makes a Unix text, where a
// later CR is a character; CR or CR LF first makes a CR LF text, where a later bare LF is a
// character. So "ab\r\ncd\nef\r\n" gives two lines, the second holding the LF. The list ends in an
// empty final line that is not written, except that a text of just that line is saved as one CR
// LF. A line of one space loads as an empty line, while the spaces after "ab" stay.
TEST_F(FileTest, LoadAndSaveRoundTrips) {
    struct Case {
        const char* name;
        std::string file;
        Lines lines;
        std::string saved;
    } cases[] = {
        {"a last line without a line end", "abc\r\ndef", {"abc", "def", ""}, "abc\r\ndef\r\n"},
        {"Ctrl+Z ends the file",
         "a\x1a"
         "b\r\n",
         {"a", ""},
         "a\r\n"},
        {"a bare LF inside a CR LF file stays in the line",
         "ab\r\ncd\nef\r\n",
         {"ab", "cd\nef", ""},
         "ab\r\ncd\nef\r\n"},
        {"an empty file is saved as one CR LF", "", {""}, "\r\n"},
        {"trailing spaces are kept", "ab  \r\n \r\n", {"ab  ", "", ""}, "ab  \r\n\r\n"},
        {"a CR alone ends a line", "a\rb\r\n", {"a", "b", ""}, "a\r\nb\r\n"},
        {"a Unix file", "one\ntwo\n\nthree  \n", {"one", "two", "", "three  ", ""}, "one\ntwo\n\nthree  \n"},
        {"a Unix file keeps CRs as characters", "a\nb\rc\n", {"a", "b\rc", ""}, "a\nb\rc\n"},
        {"tabs are expanded", "\tx\r\nab\ty\r\n", {"        x", "ab      y", ""}, "        x\r\nab      y\r\n"},
        {"CR line ends", "one\rtwo\rthree", {"one", "two", "three", ""}, "one\r\ntwo\r\nthree\r\n"},
        {"a CR file keeps a later bare LF in its line", "a\rb\nc\r", {"a", "b\nc", ""}, "a\r\nb\nc\r\n"},
        {"a Unix file without a final line end", "one\ntwo", {"one", "two", ""}, "one\ntwo\n"},
        {"Ctrl+Z ends a Unix file",
         "a\nb\x1a"
         "c\n",
         {"a", "b", ""},
         "a\nb\n"},
        {"a Unix file of empty lines", "\n\n", {"", "", ""}, "\n\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines;
        EXPECT_EQ(roundTrip(c.file, &lines), c.saved);
        EXPECT_EQ(lines, c.lines);
        // e is the fixture's own handle to the engine that roundTrip has just used.
        EXPECT_TRUE(e->script.errors.empty());
    }
}

TEST_F(FileTest, AUnixFileComesBackByteForByteAfterAnEdit) {
    put("unix.txt", "first\nsecond\nthird\n");
    Ed& x = ed();
    ASSERT_TRUE(x.ed->load(x.m, "D:\\UNIX.TXT", true));
    EXPECT_TRUE(x.ed->unixLineEnds());
    // "second" has six characters, so column 7 is just behind the last one and the typed character
    // is appended.
    x.at(2, 7);
    x.type("!");
    ASSERT_TRUE(x.ed->save(x.m, "D:\\UNIX.TXT"));
    EXPECT_EQ(get("unix.txt"), "first\nsecond!\nthird\n");
    // Backups were not switched off here, so saving under the loaded name leaves the earlier bytes
    // in the .bak file.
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
    // Gives the engine a modified text and a set marker, so the checks below show that the load
    // resets them and not that they were clear from the start.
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

// The last argument of load() says whether the file must exist. With true a missing file is an
// error and load() returns false; with false the name is taken over and the text is one empty
// line.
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
    // The first save finds no earlier file, so there is nothing to back up. The second one does,
    // and its backup holds the text as first saved.
    EXPECT_FALSE(exists("test.bak"));
    x.run(LineEnd);
    x.type(" and second");
    ASSERT_TRUE(x.ed->save(x.m, x.ed->fileName()));
    EXPECT_EQ(get("test.bak"), "first\r\n");
    EXPECT_EQ(get("test.txt"), "first and second\r\n");
    EXPECT_EQ(x.script.messages.back(), "");
}

// "a\r\n" loads as "a" and an empty final line. That final line is left out of a save while it is
// empty, but once it holds text it must be written, with a line end of its own.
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
    // The name has no extension, yet reading finds NOTES.PAS. Save As treats the same input
    // differently further down: the name becomes "D:\NOTES." with nothing after the dot, and the
    // host file is plain "notes".
    x.script.fileNames = {"d:\\notes"};
    x.run(ReadNewFile);
    EXPECT_EQ(x.ed->fileName(), "D:\\NOTES.PAS");
    EXPECT_EQ(x.lines(), (Lines{"program notes;", ""}));
    x.type("x");
    // No means go on without saving: the name is still asked for, which is why the prompts below
    // show the question followed by a second "New file: ".
    x.script.answers = {EdwinCore::No};
    x.script.fileNames = {"D:\\NOTES.PAS"};  // the same name: nothing is loaded
    x.run(ReadNewFile);
    EXPECT_EQ(x.script.prompts, (Lines{"New file: ", "File modified.  Save it?", "New file: "}));
    // The typed x is still there, which proves that the file was not read again.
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
    // The backup takes the .bak extension and holds what Save As wrote, one version behind the
    // file.
    EXPECT_EQ(get("notes.bak"), "xprogram notes;\r\n");
    EXPECT_FALSE(x.ed->testOption(opt::Modified));
}

// The file is 20890 bytes, more than the whole heap of 0x2000 (8192). With KeepPartial off nothing
// is kept, the command reports first the memory error and then its own, and execute() returns
// false, which run() passes on.
TEST_F(FileTest, ReadNewFileThatFailsEndsTheLoop) {
    std::string big;
    for (int i = 0; i < 2000; ++i) big += "line " + std::to_string(i) + "\r\n";
    put("big.txt", big);
    Ed& x = ed(0x2000, (opt::Initial | opt::WordWrap) & ~opt::KeepPartial);
    x.script.fileNames = {"D:\\BIG.TXT"};
    EXPECT_FALSE(x.run(ReadNewFile));
    EXPECT_EQ(x.errorCodes(), (std::vector<uint16_t>{err::OutOfMemoryFatal, err::LoadNewFile}));
}

// The cursor stands between "ab" and "cdef". The file's first line joins the text before it and
// the last line joins the text behind it; the file's final CR LF adds no further break.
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
    // The list has exactly one entry, so the first read reported nothing and the empty file gave
    // this error.
    EXPECT_EQ(x.errorCodes(), std::vector<uint16_t>{err::NoBlock});
}

TEST_F(FileTest, WriteAndPrintBlock) {
    Ed& x = ed();
    x.setLines({"abcdef", "ghijkl", "mnop"});
    x.at(1, 3);
    x.run(BlockBegin);
    // The block stops before the cursor column: ending at column 3 takes columns 1 and 2 of the
    // line, "gh". Both pieces get a CR LF although neither is a whole line.
    x.at(2, 3);
    x.run(BlockEnd);
    x.script.fileNames = {"D:\\BLOCK.TXT"};
    x.run(WriteBlock);
    EXPECT_EQ(get("block.txt"), "cdef\r\ngh\r\n");
    // Port numbers count from 1, so 2 is LPT2. Printing a block asks for no name, which leaves one
    // prompt in the list below.
    x.shared->printerPort = 2;
    x.run(PrintBlock);
    EXPECT_EQ(get("printer.out"), "cdef\r\ngh\r\n");
    EXPECT_TRUE(x.script.errors.empty());
    EXPECT_EQ(x.script.prompts, Lines{"File to write to: "});
}

// A block is written with the line ends of the text it comes from: a text loaded from a file
// whose first line ends in a bare LF writes LF, any other CR LF; a CR or LF that is a
// character of a line is written as it is. Marked from the start of its first line to the
// end of its last, the block of a loaded file comes back as the file's bytes.
TEST_F(FileTest, WriteBlockKeepsTheLineEndsOfTheText) {
    struct Case {
        const char* name;
        std::string file;
        // Cursor positions for the two block commands, the end being one column past the last
        // character taken. "three" has five characters, so its end is column 6; "two" with its CR
        // has four, so its end is column 5.
        std::pair<int32_t, int> begin, end;
        std::string written;
    } cases[] = {
        {"a Unix file", "one\ntwo\nthree\n", {1, 1}, {3, 6}, "one\ntwo\nthree\n"},
        {"a Unix file with a CR before a later LF", "one\ntwo\r\nthree\n", {1, 1}, {3, 6}, "one\ntwo\r\nthree\n"},
        {"a Unix file, a block ending in the CR of its line", "one\ntwo\r\nthree\n", {2, 1}, {2, 5}, "two\r\n"},
        {"a CR LF file", "ab\r\ncd\r\n", {1, 1}, {2, 3}, "ab\r\ncd\r\n"},
        {"a CR LF file with a bare LF in a line", "ab\r\ncd\nef\r\ngh\r\n", {1, 1}, {2, 6}, "ab\r\ncd\nef\r\n"},
        {"a CR LF line holding a bare LF", "ab\r\ncd\nef\r\ngh\r\n", {2, 1}, {2, 6}, "cd\nef\r\n"},
        {"part of a Unix file", "abcdef\nghijkl\nmnop\n", {1, 3}, {2, 3}, "cdef\ngh\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the case before, so the comparison below cannot pass on old bytes.
        std::filesystem::remove(host("block.txt"));
        put("f.txt", c.file);
        Ed& x = ed();
        ASSERT_TRUE(x.ed->load(x.m, "D:\\F.TXT", true));
        x.at(c.begin.first, c.begin.second);
        x.run(BlockBegin);
        x.at(c.end.first, c.end.second);
        x.run(BlockEnd);
        x.script.fileNames = {"D:\\BLOCK.TXT"};
        x.run(WriteBlock);
        EXPECT_TRUE(x.script.errors.empty());
        EXPECT_EQ(get("block.txt"), c.written);
        Lines lines;
        // The mode may differ on the way back while the bytes do not. "cd\nef\r\n", written from a
        // CR LF text, now meets LF first and loads as Unix lines "cd" and "ef" plus a CR, which
        // are saved as the same bytes. x is not used after this call, since roundTrip asks ed()
        // for an engine again.
        EXPECT_EQ(roundTrip(c.written, &lines), c.written) << "the block's file loads and saves unchanged";
    }
}

// As in a save, the empty final line adds no CR LF of its own. The message also uses the wording
// of a save, with the port in place of a file name.
TEST_F(FileTest, PrintTheWholeText) {
    Ed& x = ed();
    x.setLines({"page one", "page two", ""});
    x.shared->printerPort = 2;
    ASSERT_TRUE(x.ed->print(x.m));
    EXPECT_EQ(get("printer.out"), "page one\r\npage two\r\n");
    EXPECT_EQ(x.script.messages.front(), "Saving LPT2...");
}

// CON is the DOS name of the console. Reading from it and writing to it give the same error code,
// so the message text is what tells the two apart.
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
    // 10003 is 10000 plus DOS error 3, path not found. The block write and the save share the
    // code, but the save's message also names the file and the reason.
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
    x.ed->setFileName(x.m, "D:\\SUBDIR");  // a directory: DOS refuses to create it as a file
    x.ed->clearOption(opt::MakeBackup);
    x.run(Save);
    EXPECT_TRUE(x.ed->testOption(opt::Modified));
    // 10000 plus DOS error 5, access denied. The text stays marked as modified, because nothing of
    // it has reached the disk.
    ASSERT_EQ(x.errorCodes(), std::vector<uint16_t>{10005});
    EXPECT_EQ(x.script.errors[0].second, "Error saving D:\\SUBDIR: access denied");
    EXPECT_TRUE(std::filesystem::is_directory(host("subdir")));
}

// Read new file answered Yes over a text whose save fails: the error is shown and the text
// stays, modified; no other file replaces it.
TEST_F(FileTest, ReadNewFileWhoseSaveFailsKeepsTheText) {
    std::filesystem::create_directory(host("subdir"));
    put("other.txt", "other\r\n");
    Ed& x = ed();
    x.type("unsaved");
    x.ed->setFileName(x.m, "D:\\SUBDIR");
    x.ed->clearOption(opt::MakeBackup);
    x.script.answers = {EdwinCore::Yes};
    x.script.fileNames = {"D:\\OTHER.TXT"};
    x.run(ReadNewFile);
    // "New file: " is missing from the prompts: after the failed save the command stops before it
    // asks for a name, and the queued OTHER.TXT stays unused.
    EXPECT_EQ(x.script.prompts, Lines{"File modified.  Save it?"});
    EXPECT_EQ(x.errorCodes(), std::vector<uint16_t>{10005});
    EXPECT_EQ(x.lines(), (Lines{"unsaved"}));
    EXPECT_EQ(x.ed->fileName(), "D:\\SUBDIR");
    EXPECT_TRUE(x.ed->testOption(opt::Modified));
}

// The current directory changes under the text (a shell's cd under the pop-up): the text
// keeps saving to the file it came from, a name typed now means the directory of now.
TEST_F(FileTest, ATextSavesWhereItCameFromAfterTheDirectoryChanged) {
    std::filesystem::create_directory(host("a"));
    std::filesystem::create_directory(host("b"));
    put("a/notes.txt", "old\r\n");
    Ed& x = ed();
    x.ed->clearOption(opt::MakeBackup);
    // DOS numbers drives from 0 for A:, so 3 is D:.
    pc::dos::selectDrive(x.m, 3);
    ASSERT_EQ(pc::dos::changeDirectory(x.m, "\\A"), pc::dos::Error::None);
    ASSERT_TRUE(x.ed->load(x.m, "notes.txt", true));
    // The text carries two names: the one shown, as it was given, and the full path fixed at load
    // time. Saving has to go by the path, or the directory change below would send the text to \B.
    EXPECT_EQ(x.ed->fileName(), "NOTES.TXT");
    EXPECT_EQ(x.ed->filePath(), "D:\\A\\NOTES.TXT");
    x.type("new ");
    ASSERT_EQ(pc::dos::changeDirectory(x.m, "\\B"), pc::dos::Error::None);
    x.run(Save);
    EXPECT_EQ(get("a/notes.txt"), "new old\r\n");
    EXPECT_FALSE(exists("b/notes.txt"));
    // Save As under the text's own name: still its file.
    x.type("x");
    // The current directory is \B now, but a name equal to the text's own means the file already
    // open, so no second NOTES.TXT may appear there.
    x.script.fileNames = {"NOTES.TXT"};
    x.run(SaveAs);
    EXPECT_EQ(get("a/notes.txt"), "new xold\r\n");
    EXPECT_FALSE(exists("b/notes.txt"));
    // A new name is taken in the directory of now, and stays there.
    x.script.fileNames = {"OTHER.TXT"};
    // This name is new, so it is resolved against \B at this moment. The Save after the change
    // back to \A must still reach \B.
    x.run(SaveAs);
    EXPECT_EQ(get("b/other.txt"), "new xold\r\n");
    ASSERT_EQ(pc::dos::changeDirectory(x.m, "\\A"), pc::dos::Error::None);
    x.type("y");
    x.run(Save);
    EXPECT_EQ(get("b/other.txt"), "new xyold\r\n");
    EXPECT_FALSE(exists("a/other.txt"));
    EXPECT_TRUE(x.errorCodes().empty());
}

TEST_F(FileTest, ABinaryFileLoadsWithoutHarm) {
    std::string bin;
    // Leaves out the four bytes with a meaning in a text: tab, LF, CR and Ctrl+Z. The other 252
    // fit into one line of at most 255 characters, and among them is the zero byte, so lines must
    // be handled by length and not by a terminator.
    for (int i = 0; i < 256; ++i)
        if (i != 10 && i != 13 && i != 26 && i != 9) bin += char(i);
    put("bin.dat", bin + "\r\n" + bin);
    Ed& x = ed();
    ASSERT_TRUE(x.ed->load(x.m, "D:\\BIN.DAT", true));
    // The two binary lines and the empty final line. The second one had no line end in the file,
    // so the save adds one.
    ASSERT_EQ(x.ed->lineCount(), 3);
    EXPECT_EQ(x.line(1), bin.substr(0, 252));
    EXPECT_EQ(x.line(2), bin.substr(0, 252));
    x.ed->clearOption(opt::MakeBackup);
    ASSERT_TRUE(x.ed->save(x.m, "D:\\BIN.OUT"));
    EXPECT_EQ(get("bin.out"), bin + "\r\n" + bin + "\r\n");
}

// The file is 50890 bytes against a heap of 0x6000 (24576), so it cannot fit. With KeepPartial the
// load succeeds with whole lines from the start of the file and takes the name; without it the
// load fails and leaves one empty line. Either way the reserve must stay free.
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
            EXPECT_EQ(x.script.errors[0],
                      (std::pair<uint16_t, std::string>{err::Memory, "Out of memory, keeping partial file"}));
            EXPECT_EQ(x.ed->fileName(), "D:\\BIG.TXT");
            EXPECT_GT(x.ed->lineCount(), 10);
            Lines lines = x.lines();
            // Stops before the last element of the list, which is its final line.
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
    // Uses up the heap in small blocks until no more than the reserve is left; the break ends the
    // loop if an allocation fails sooner. Even a file of three bytes must then be refused, with a
    // message different from that of a load that runs out part-way.
    while (x.heap->freeTotal() > kReserve)
        if (!x.heap->allocate(8)) break;
    EXPECT_FALSE(x.ed->load(x.m, "D:\\A.TXT", true));
    EXPECT_EQ(x.script.errors[0].second, "Not enough memory to load any file");
    EXPECT_EQ(x.lines(), Lines{""});
}

// Fails the second read DOS is asked for, as a disk error part-way through a file would.
struct FailingRead {
    // Static because the handler is a lambda without captures and has no other place for its
    // state. install() therefore resets the counter for each machine.
    static inline pc::Far saved;
    static inline int reads = 0;
    static void install(pc::Machine& m) {
        // Read before the vector is replaced: the handler passes other calls on through it. A
        // second install on the same machine would save the handler's own address, and it would
        // then call itself without end.
        saved = m.vector(0x21);
        reads = 0;
        pc::Far at(0x0000, 0x9F00);
        m.addEntry("test", at, [](pc::Machine& mm, pc::Regs& r) {
            // AH=3Fh is DOS's read from a file. The counter moves for reads alone, and just the
            // second one fails; a failure is signalled by the carry flag with the error code in
            // AX.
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

// The text is 28890 bytes, so loading needs a second read. The first 16384 bytes hold rows 0 to
// 1748 whole and the first four characters of row 1749, so the last line may be a fragment and the
// loop below leaves it out. load() returns false and sets no name, but the lines stay.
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

// Fails the nth INT 21h call with function `ah`: with the DOS error `code`, or, for a write
// with code 0, by storing no byte (a full disk).
struct FailingCall {
    // Works like FailingRead with the function, the count and the error chosen by the caller. Both
    // register their handler at the same address, so a machine takes one or the other.
    static inline pc::Far saved;
    static inline int calls = 0, nth = 0;
    static inline uint8_t function = 0;
    static inline uint16_t code = 0;
    static void install(pc::Machine& m, uint8_t ah, int n, uint16_t error) {
        saved = m.vector(0x21);
        calls = 0;
        nth = n;
        function = ah;
        code = error;
        pc::Far at(0x0000, 0x9F00);
        m.addEntry("test", at, [](pc::Machine& mm, pc::Regs& r) {
            // From the nth matching call on, all of them fail, not just that one. Later commands
            // on the same machine rely on this to fail the same way.
            if (r.ah() == function && ++calls >= nth) {
                if (code) {
                    r.setCf(true);
                    r.a = code;
                } else {
                    // DOS reports a full disk as a successful write of fewer bytes than asked,
                    // here 0 with the carry flag clear, so the caller has to compare the count.
                    r.setCf(false);
                    r.a = 0;
                }
                return;
            }
            mm.callFar(saved, r);
        });
        m.setVector(0x21, at);
    }
};

// A CR LF text of `lines` lines of 98 characters: 100 bytes each.
std::string hundreds(int lines) {
    std::string s;
    // The letter changes from line to line, so a lost or doubled line shows up in a comparison.
    for (int i = 0; i < lines; ++i) s += std::string(98, char('a' + i % 26)) + "\r\n";
    return s;
}

// The load buffer holds 16384 bytes: line ends and long lines that straddle two fills.
TEST_F(FileTest, LineEndsAcrossTheBufferBoundary) {
    // With the 83 z the text reaches 16383 bytes, so the next character is the last of the first
    // fill and the one after it opens the second. In the first two cases that next character is
    // the CR; in the others an x takes the place and the LF or Ctrl+Z comes first in the second
    // fill.
    const std::string head = hundreds(163);  // 16300 bytes
    const std::string z83(83, 'z');
    Lines headLines;
    for (int i = 0; i < 163; ++i) headLines.push_back(std::string(98, char('a' + i % 26)));
    auto with = [&](Lines tail) {
        Lines v = headLines;
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    struct Case {
        const char* name;
        std::string file;
        Lines lines;
        std::string saved;
    } cases[] = {
        {"CR the last byte of a fill, LF the first of the next", head + z83 + "\r\nafter\r\n", with({z83, "after", ""}),
         head + z83 + "\r\nafter\r\n"},
        {"CR the last byte of a fill, no LF after it", head + z83 + "\rafter\r\n", with({z83, "after", ""}),
         head + z83 + "\r\nafter\r\n"},
        {"a bare LF the first byte of a fill", head + z83 + "x\nafter\r\n", with({z83 + "x\nafter", ""}),
         head + z83 + "x\nafter\r\n"},
        {"Ctrl+Z the first byte of a fill",
         head + z83 +
             "x\x1a"
             "after\r\n",
         with({z83 + "x", ""}), head + z83 + "x\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the arithmetic: a file that fits into one fill would not reach the boundary at
        // all.
        ASSERT_GT(c.file.size(), 16384u);
        Lines lines;
        EXPECT_EQ(roundTrip(c.file, &lines), c.saved);
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(e->script.errors.empty());
    }
}

// 16200 bytes come before the long line, so 184 of its 300 characters lie in the first fill and
// 116 in the second. The 45 to drop are all in the second, where skipping must stop at the line
// end. The count of 165 is 162 lines, the cut one, "next" and the final line.
TEST_F(FileTest, ALongLineAcrossTheBufferBoundaryIsCutAndTheNextLineKept) {
    put("long.txt", hundreds(162) + std::string(300, 'L') + "\r\nnext\r\n");
    Ed& x = ed();
    ASSERT_TRUE(x.ed->load(x.m, "D:\\LONG.TXT", true));
    ASSERT_EQ(x.ed->lineCount(), 165);
    EXPECT_EQ(x.line(163), std::string(255, 'L'));
    EXPECT_EQ(x.line(164), "next");
    EXPECT_EQ(x.errorCodes(), std::vector<uint16_t>{err::LinesCut});
}

// The limit applies after tabs are expanded: 40 tabs make 320 spaces, so 255 spaces remain and the
// x is lost. The line of exactly 255 characters is not cut, which makes two cut lines, told in one
// message. The text differs from the file, yet it does not count as modified.
TEST_F(FileTest, CutLinesAreToldOnceAfterTheLoad) {
    put("cut.txt",
        std::string(256, 'a') + "\r\nshort\r\n" + std::string(40, '\t') + "x\r\n" + std::string(255, 'b') + "\r\n");
    Ed& x = ed();
    ASSERT_TRUE(x.ed->load(x.m, "D:\\CUT.TXT", true));
    EXPECT_EQ(x.lines(), (Lines{std::string(255, 'a'), "short", std::string(255, ' '), std::string(255, 'b'), ""}));
    ASSERT_EQ(x.errorCodes(), std::vector<uint16_t>{err::LinesCut});
    EXPECT_EQ(x.script.errors[0].second, "2 lines longer than 255 characters were cut");
    EXPECT_EQ(x.script.linesAtError, std::vector<int32_t>{5});  // told once the text is in
    EXPECT_EQ(x.ed->fileName(), "D:\\CUT.TXT");
    EXPECT_FALSE(x.ed->testOption(opt::Modified));
}

TEST_F(FileTest, TextTypedIntoTheFinalLineIsNeverLost) {
    struct Case {
        const char* name;
        std::string file;
        bool print;
        std::string expect;
    } cases[] = {
        {"a CR LF file", "a\r\nb\r\n", false, "a\r\nb\r\ntyped\r\n"},
        {"a Unix file", "a\nb\n", false, "a\nb\ntyped\n"},
        {"a file without a final line end", "a\r\nb", false, "a\r\nb\r\ntyped\r\n"},
        {"printed", "a\r\nb\r\n", true, "a\r\nb\r\ntyped\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(host("printer.out"));
        put("f.txt", c.file);
        Ed& x = ed();
        x.ed->clearOption(opt::MakeBackup);
        ASSERT_TRUE(x.ed->load(x.m, "D:\\F.TXT", true));
        x.run(FileEnd);
        x.type("typed");
        x.shared->printerPort = 2;
        if (c.print) ASSERT_TRUE(x.ed->print(x.m));
        else ASSERT_TRUE(x.ed->save(x.m, "D:\\F.TXT"));
        EXPECT_EQ(get(c.print ? "printer.out" : "f.txt"), c.expect);
        EXPECT_TRUE(x.script.errors.empty());
    }
}

TEST_F(FileTest, AWriteThatFailsSaysWhyAndTheBackupKeepsTheOldVersion) {
    struct Case {
        const char* name;
        uint16_t code;  // 0: the disk takes no more bytes
        std::string why;
    } cases[] = {{"a full disk", 0, "disk full"}, {"a write fault", 0x1D, "write fault"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from the same old file, with no backup left by the case before.
        put("keep.txt", "old\r\n");
        std::filesystem::remove(host("keep.bak"));
        Ed& x = ed();
        ASSERT_TRUE(x.ed->load(x.m, "D:\\KEEP.TXT", true));
        x.type("new ");
        FailingCall::install(x.m, 0x40, 2, c.code);  // the first write is the backup's copy
        x.run(Save);
        EXPECT_TRUE(x.ed->testOption(opt::Modified));
        ASSERT_EQ(x.script.errors.size(), 1u);
        // 0x27 is DOS's own code for a full disk, used where the write itself gave no error but
        // stored nothing.
        EXPECT_EQ(x.script.errors[0].first, err::UnableToOpen + (c.code ? c.code : 0x27));
        EXPECT_EQ(x.script.errors[0].second, "Error saving D:\\KEEP.TXT: " + c.why);
        EXPECT_EQ(get("keep.bak"), "old\r\n");
        EXPECT_EQ(x.lines(), (Lines{"new old", ""}));
        x.script.fileNames = {"D:\\OTHER.TXT"};
        x.run(SaveAs);  // fails the same way: the name stays
        EXPECT_EQ(x.ed->fileName(), "D:\\KEEP.TXT");
        EXPECT_TRUE(x.ed->testOption(opt::Modified));
        x.at(1, 1);
        x.run(BlockBegin);
        x.at(1, 4);
        x.run(BlockEnd);
        x.script.fileNames = {"D:\\BLOCK.TXT"};
        x.run(WriteBlock);
        // Three in all: Save, Save As and the block write have reported one error each. The
        // block's message gives no reason, unlike the two before it.
        ASSERT_EQ(x.script.errors.size(), 3u);
        EXPECT_EQ(x.script.errors[2], (std::pair<uint16_t, std::string>{err::WriteBlock, "Error writing block"}));
    }
}

// An INT 24h handler that answers Fail, as MORVA's own does during a pop-up.
void failCriticalErrors(pc::Machine& m) {
    pc::Far at(0x0010, 0x9F00);
    // AL=3 tells DOS to fail the call, so the program gets an error back from the write; AH is
    // kept as it was.
    m.addEntry("test", at, [](pc::Machine&, pc::Regs& r) { r.a = uint16_t((r.a & 0xFF00) | 3); });
    m.setVector(0x24, at);
}

TEST_F(FileTest, APrinterThatFailsIsReported) {
    // Set before ed() is called. The list counts from 0 and the port from 1, so entry 1 belongs to
    // port 2.
    settings.lpt[1] = root + "/no such dir/printer.out";  // LPT2 cannot reach its destination
    Ed& x = ed();
    failCriticalErrors(x.m);
    x.setLines({"page one", "page two", ""});
    x.shared->printerPort = 2;
    EXPECT_FALSE(x.ed->print(x.m));
    ASSERT_EQ(x.script.errors.size(), 1u);
    EXPECT_EQ(x.script.errors[0],
              (std::pair<uint16_t, std::string>{err::UnableToOpen + 0x1D, "Unable to print on LPT2: write fault"}));
    x.at(1, 1);
    x.run(BlockBegin);
    x.at(2, 5);
    x.run(BlockEnd);
    x.run(PrintBlock);
    ASSERT_EQ(x.script.errors.size(), 2u);
    EXPECT_EQ(x.script.errors[1], (std::pair<uint16_t, std::string>{err::WriteBlock, "Error writing block"}));
    EXPECT_EQ(x.lines(), (Lines{"page one", "page two", ""}));
}

// The command runs but does not read its input. The text is 1200 lines of 72 bytes, 86400 in all,
// more than the usual 65536 of a Linux pipe, so the writes must come to a standstill. A shorter
// text could vanish into the pipe and look printed.
TEST_F(FileTest, APrinterCommandThatTakesNothingIsNotReadyAndTheTextStays) {
    settings.lpt[0] = "|exec sleep 600";
    Ed& x = ed();
    failCriticalErrors(x.m);
    Lines text;
    for (int i = 0; i < 1200; ++i) text.push_back(std::string(70, char('a' + i % 26)));  // past a pipe's buffer
    text.push_back("");
    x.setLines(text);
    x.shared->printerPort = 1;
    EXPECT_FALSE(x.ed->print(x.m));
    ASSERT_EQ(x.script.errors.size(), 1u);
    EXPECT_EQ(x.script.errors[0],
              (std::pair<uint16_t, std::string>{err::UnableToOpen + 0x15, "Unable to print on LPT1: drive not ready"}));
    EXPECT_EQ(x.lines(), text);
}

// A file larger than the heap, kept in part; then typing until the heap runs out, and a save
// with no room left for a file buffer.
TEST_F(FileTest, AfterAPartialLoadTypingMeetsTheReserveAndTheSaveKeepsEveryLine) {
    std::string big;
    for (int i = 0; i < 2000; ++i) big += "line " + std::to_string(i) + " of a long file\r\n";
    put("big.txt", big);
    Ed& x = ed(0x6000);
    // Wrapping and indenting would move or add characters and upset the count of typed x that is
    // compared below.
    x.ed->clearOption(opt::WordWrap | opt::AutoIndent | opt::MakeBackup);
    ASSERT_TRUE(x.ed->load(x.m, "D:\\BIG.TXT", true));
    ASSERT_EQ(x.errorCodes(), std::vector<uint16_t>{err::Memory});
    // Leaves out the final line.
    int32_t loaded = x.ed->lineCount() - 1;
    ASSERT_GT(loaded, 50);
    x.script.errors.clear();
    for (int i = 0; i < 40; ++i) x.run(DelLine);  // room for some typing
    int warnings = 0, refused = 0, typed = 0;
    // Ends at the third refusal; the high bound just keeps the loop finite if none comes.
    for (int i = 0; i < 100000 && refused < 3; ++i) {
        size_t before = x.script.errors.size();
        if (x.ed->col() > 60) x.run(Select);
        else x.type("x");
        ASSERT_GE(x.ed->freeHeap(), kReserve) << "after command " << i;
        bool failed = false;
        // A low-memory warning comes with a command that still works, so it is counted apart. Any
        // other error means that the command was refused.
        for (size_t k = before; k < x.script.errors.size(); ++k) {
            if (x.script.errors[k].first == err::LowMemory) ++warnings;
            else failed = true, ++refused;
        }
        // A line break that works leaves the cursor in column 1, so this counts just the
        // characters that went in.
        if (!failed && x.ed->col() != 1) ++typed;
    }
    EXPECT_GT(warnings, 0);
    EXPECT_EQ(refused, 3);

    // Lines of typed x, the last of them in front of the file's line 40, then the file's lines
    // from line 41 on, each whole.
    const std::string line40 = "line 40 of a long file";
    Lines lines = x.lines();
    size_t k = 0, xs = 0;
    while (k < lines.size() && !lines[k].empty() && lines[k].find_first_not_of('x') == std::string::npos)
        xs += lines[k++].size();
    ASSERT_LT(k, lines.size());
    ASSERT_GE(lines[k].size(), line40.size());
    EXPECT_EQ(lines[k].substr(lines[k].size() - line40.size()), line40);
    EXPECT_EQ(xs + lines[k].size() - line40.size(), size_t(typed));
    EXPECT_EQ(lines.size() - k - 1, size_t(loaded - 40));
    for (size_t i = k + 1; i + 1 < lines.size(); ++i)
        ASSERT_EQ(lines[i], "line " + std::to_string(40 + i - k) + " of a long file");
    x.script.errors.clear();
    ASSERT_LT(x.heap->largestFree(), 6144u);  // the save has only the small buffer
    ASSERT_TRUE(x.ed->save(x.m, "D:\\OUT.TXT"));
    std::string expect;
    for (size_t i = 0; i + 1 < lines.size(); ++i) expect += lines[i] + "\r\n";
    EXPECT_EQ(get("out.txt"), expect);
    EXPECT_TRUE(x.script.errors.empty());
}

// Running out of memory makes reading a block all or nothing, even with the options under which
// load() keeps a partial file. The file is 32890 bytes against a heap of 24576; the text, its
// modified state and the scratch list must be as before.
TEST_F(FileTest, ReadBlockOutOfMemoryChangesNothing) {
    std::string big;
    for (int i = 0; i < 2000; ++i) big += "block line " + std::to_string(i) + "\r\n";
    put("big.txt", big);
    Ed& x = ed(0x6000);
    x.setLines({"abc", "def"});
    x.at(1, 2);
    x.script.fileNames = {"D:\\BIG.TXT"};
    x.run(ReadBlock);
    EXPECT_EQ(x.script.errors, (std::vector<std::pair<uint16_t, std::string>>{{err::Memory, "Out of memory"}}));
    EXPECT_EQ(x.lines(), (Lines{"abc", "def"}));
    EXPECT_TRUE(x.ed->scratch().empty());
    EXPECT_FALSE(x.ed->testOption(opt::Modified));
    EXPECT_GE(x.ed->freeHeap(), kReserve);
}

// Unlike a lack of memory, a read error keeps what has arrived. Row 0 joins the "a" before the
// cursor and the last line read joins the "bc" behind it, so the loop leaves out that line and
// "def".
TEST_F(FileTest, ReadBlockWithAReadErrorPartWayInsertsTheLinesRead) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "row " + std::to_string(i) + "\r\n";
    put("err.txt", text);
    Ed& x = ed();
    x.setLines({"abc", "def"});
    x.at(1, 2);
    FailingRead::install(x.m);
    x.script.fileNames = {"D:\\ERR.TXT"};
    x.run(ReadBlock);
    ASSERT_EQ(x.errorCodes(), std::vector<uint16_t>{err::Reading});
    EXPECT_EQ(x.script.errors[0].second, "Error reading D:\\ERR.TXT");
    Lines lines = x.lines();
    ASSERT_GT(lines.size(), 100u);
    EXPECT_EQ(lines.front(), "arow 0");
    for (size_t i = 1; i + 2 < lines.size(); ++i) ASSERT_EQ(lines[i], "row " + std::to_string(i));
    EXPECT_EQ(lines.back(), "def");
    EXPECT_TRUE(x.blockOn());
    EXPECT_EQ(x.cursor(), (std::pair<int32_t, int>{1, 2}));
}

// The save clears the modified state before the next name is asked for, so the question about
// changes does not come up. As with reading a new file, the name without an extension finds
// TWO.PAS.
TEST_F(FileTest, SaveAndSwitchFilesSavesThenAsksForTheNextFile) {
    put("one.txt", "first\r\n");
    put("two.pas", "second\r\n");
    Ed& x = ed();
    ASSERT_TRUE(x.ed->load(x.m, "D:\\ONE.TXT", true));
    x.type("edited ");
    x.script.fileNames = {"D:\\TWO"};
    x.run(SaveSwitch);
    EXPECT_EQ(get("one.txt"), "edited first\r\n");
    EXPECT_EQ(x.script.prompts, Lines{"New file: "});  // saved: no question about changes
    EXPECT_EQ(x.ed->fileName(), "D:\\TWO.PAS");
    EXPECT_EQ(x.lines(), (Lines{"second", ""}));
    EXPECT_FALSE(x.ed->testOption(opt::Modified));
}

// 0xC1 without bit 7 is 0x41, "A", and 0xE2 is 0x62, "b". The literal is split before the "c", as
// a hex escape would take that letter as another digit. For the tabs, "ab" and six spaces reach
// column 8, so they go back to one tab.
TEST_F(FileTest, LoadAndSaveOptions) {
    struct Case {
        const char* name;
        uint32_t set, clear;
        std::string file;
        Lines lines;
        std::string saved;
    } cases[] = {
        {"tabs kept without DetabOnLoad", 0, opt::DetabOnLoad, "\tx\r\n", {"\tx", ""}, "\tx\r\n"},
        {"StripHighBit clears bit 7",
         opt::StripHighBit,
         0,
         "\xC1\xE2"
         "c\r\n",
         {"Abc", ""},
         "Abc\r\n"},
        {"EntabOnSave puts tabs back",
         opt::EntabOnSave,
         0,
         "\tx\r\nab\ty\r\n",
         {"        x", "ab      y", ""},
         "\tx\r\nab\ty\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        put("in.txt", c.file);
        Ed& x = ed();
        // Set before the load, since removing tabs and stripping bit 7 happen while the file is
        // read.
        x.ed->enableOption(c.set);
        x.ed->clearOption(c.clear | opt::MakeBackup);
        ASSERT_TRUE(x.ed->load(x.m, "D:\\IN.TXT", true));
        EXPECT_EQ(x.lines(), c.lines);
        ASSERT_TRUE(x.ed->save(x.m, "D:\\OUT.TXT"));
        EXPECT_EQ(get("out.txt"), c.saved);
    }
}

}  // namespace
}  // namespace editor::test
