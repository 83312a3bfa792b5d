// UTF-8 files: loaded as the CP437 characters they hold and saved with their own bytes; files
// that are not UTF-8, or hold characters CP437 lacks, kept as their bytes. Drive D: is a
// temporary host directory.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/text_encoding.h"
#include "host_files_fixture.h"
#include "pc/machine.h"

namespace editor::test {
namespace {

using namespace cmd;
using Lines = std::vector<std::string>;

class Utf8FileTest : public HostFilesTest {
protected:
    Ed& ed() {
        HostFilesTest::ed().ed->clearOption(opt::MakeBackup);
        return *e;
    }
};

// é ñ ü and a box: ┌─┐ │ └─┘
const std::string kAccents =
    "caf\xC3\xA9 ni\xC3\xB1o \xC3\xBC"
    "ber";
const std::string kBoxTop = "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90";
const std::string kBoxBottom = "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x98";

TEST_F(Utf8FileTest, TheEncodingOfATableOfFilesAndTheirRoundTrips) {
    struct Case {
        const char* what;
        std::string file;
        Lines lines;  // as the PC holds them
        Evidence notice;
        bool utf8;
    } cases[] = {
        {"ASCII", "plain\r\ntext\r\n", {"plain", "text", ""}, Evidence::Ascii, false},
        {"CP437 bytes", "caf\x82 \xDA\xC4\xBF\r\n", {"caf\x82 \xDA\xC4\xBF", ""}, Evidence::NotUtf8, false},
        {"UTF-8 all in CP437",
         kAccents + "\n" + kBoxTop + "\n",
         {"caf\x82 ni\xA4o \x81"
          "ber",
          "\xDA\xC4\xBF", ""},
         Evidence::Utf8,
         true},
        {"UTF-8 with a character CP437 lacks",
         kAccents + " \xE2\x82\xAC"
                    "5\n",
         {"caf\xC3\xA9 ni\xC3\xB1o \xC3\xBC"
          "ber \xE2\x82\xAC"
          "5",
          ""},
         Evidence::Unmapped,
         false},
        {"invalid UTF-8", "a\x80z\r\n", {"a\x80z", ""}, Evidence::NotUtf8, false},
        {"a byte-order mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9\r\n",
         {"caf\x82", ""},
         Evidence::Utf8,
         true},
        {"a byte-order mark and ASCII", "\xEF\xBB\xBFhi\n", {"hi", ""}, Evidence::Utf8, true},
        {"an overlong sequence", "a\xC0\xAF\r\n", {"a\xC0\xAF", ""}, Evidence::NotUtf8, false},
        {"a sequence cut at the end", "ok\r\ncaf\xC3", {"ok", "caf\xC3", ""}, Evidence::NotUtf8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put("in.txt", c.file);
        Ed& x = ed();
        ASSERT_TRUE(x.ed->load(x.m, "D:\\IN.TXT", true));
        EXPECT_EQ(x.lines(), c.lines);
        EXPECT_EQ(x.ed->loadNotice(), c.notice);
        EXPECT_EQ(x.ed->textFormat().utf8, c.utf8);
        EXPECT_TRUE(x.script.errors.empty());
        ASSERT_TRUE(x.ed->save(x.m, "D:\\IN.TXT"));
        // The cut sequence gains the line end every saved line has.
        EXPECT_EQ(get("in.txt"), c.file.back() == '\n' ? c.file : c.file + "\r\n");
    }
}

TEST_F(Utf8FileTest, AnEditElsewhereLeavesTheOtherCharactersBytesAlone) {
    const std::string file = kBoxTop + "\r\n\xE2\x94\x82 " + kAccents + " \xE2\x94\x82\r\n" + kBoxBottom + "\r\n";
    put("box.txt", file);
    Ed& x = ed();
    ASSERT_TRUE(x.ed->load(x.m, "D:\\BOX.TXT", true));
    EXPECT_EQ(x.line(2),
              "\xB3 caf\x82 ni\xA4o \x81"
              "ber \xB3");
    x.at(2, 3);
    x.type("le ");
    x.at(1, 4);
    x.type("\x82");  // é typed: written as UTF-8
    ASSERT_TRUE(x.ed->save(x.m, "D:\\BOX.TXT"));
    EXPECT_EQ(get("box.txt"),
              kBoxTop + "\xC3\xA9\r\n\xE2\x94\x82 le " + kAccents + " \xE2\x94\x82\r\n" + kBoxBottom + "\r\n");
}

TEST_F(Utf8FileTest, ALongUtf8LineIsCutAt255CharactersNotBytes) {
    std::string e200;
    for (int i = 0; i < 200; ++i) e200 += "\xC3\xA9";
    put("long.txt", e200 + "\n" + std::string(300, 'x') + "\n");
    Ed& x = ed();
    ASSERT_TRUE(x.ed->load(x.m, "D:\\LONG.TXT", true));
    EXPECT_EQ(x.line(1), std::string(200, '\x82'));
    EXPECT_EQ(x.line(2), std::string(255, 'x'));
    EXPECT_EQ(x.errorCodes(), std::vector<uint16_t>{err::LinesCut});
}

TEST_F(Utf8FileTest, SequencesAcrossTheBufferBoundaryAreConverted) {
    // The load buffer holds 16384 bytes: 163 lines of 100 bytes, then a line whose "─é" puts
    // each byte of the two sequences in turn at the buffer's last byte.
    std::string head;
    for (int i = 0; i < 163; ++i) head += std::string(99, 'a') + "\n";
    for (int shift = 0; shift < 5; ++shift) {
        SCOPED_TRACE(shift);
        std::string file = head + std::string(size_t(83 - shift), 'b') + "\xE2\x94\x80\xC3\xA9\n";
        put("edge.txt", file);
        Ed& x = ed();
        ASSERT_TRUE(x.ed->load(x.m, "D:\\EDGE.TXT", true));
        EXPECT_EQ(x.ed->loadNotice(), Evidence::Utf8);
        EXPECT_EQ(x.line(164), std::string(size_t(83 - shift), 'b') + "\xC4\x82");
        ASSERT_TRUE(x.ed->save(x.m, "D:\\EDGE.TXT"));
        EXPECT_EQ(get("edge.txt"), file);
    }
}

TEST_F(Utf8FileTest, NewTextsTakeTheConfiguredEncoding) {
    for (bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8);
        Ed& x = ed();
        x.ed->setNewTextEncoding(utf8);
        const std::string name = utf8 ? "NEWU.TXT" : "NEWC.TXT";
        ASSERT_TRUE(x.ed->load(x.m, "D:\\" + name, false));  // not there: a new file
        x.type("caf\x82");
        ASSERT_TRUE(x.ed->save(x.m, "D:\\" + name));
        EXPECT_EQ(get(utf8 ? "newu.txt" : "newc.txt"), utf8 ? "caf\xC3\xA9\r\n" : "caf\x82\r\n");
        // A file of ASCII alone reads alike in both: it takes the setting too.
        put("plain.txt", "plain\r\n");
        ASSERT_TRUE(x.ed->load(x.m, "D:\\PLAIN.TXT", true));
        EXPECT_EQ(x.ed->loadNotice(), Evidence::Ascii);
        x.at(1, 6);
        x.type("\x81");
        ASSERT_TRUE(x.ed->save(x.m, "D:\\PLAIN.TXT"));
        EXPECT_EQ(get("plain.txt"), utf8 ? "plain\xC3\xBC\r\n" : "plain\x81\r\n");
        // A UTF-8 file stays UTF-8 and a CP437 one CP437 whatever the setting.
        put("u.txt", "\xC3\xBC\n");
        ASSERT_TRUE(x.ed->load(x.m, "D:\\U.TXT", true));
        EXPECT_TRUE(x.ed->textFormat().utf8);
        put("c.txt", "\x81\n");
        ASSERT_TRUE(x.ed->load(x.m, "D:\\C.TXT", true));
        EXPECT_FALSE(x.ed->textFormat().utf8);
    }
}

TEST_F(Utf8FileTest, TheNoticeLastsUntilTheNextCommand) {
    put("u.txt", "\xC3\xBC\n");
    Ed& x = ed();
    ASSERT_TRUE(x.ed->load(x.m, "D:\\U.TXT", true));
    EXPECT_EQ(x.ed->loadNotice(), Evidence::Utf8);
    x.run(Right);
    EXPECT_EQ(x.ed->loadNotice(), Evidence::Ascii);
    // Read new file tells it for the file it loads.
    put("c.txt", "\x81\n");
    x.script.fileNames = {"D:\\C.TXT"};
    x.run(ReadNewFile);
    EXPECT_EQ(x.ed->loadNotice(), Evidence::NotUtf8);
}

TEST_F(Utf8FileTest, BlocksFollowTheirFilesAndTheText) {
    Ed& x = ed();
    put("u.txt", "\xC3\xBC\n");
    ASSERT_TRUE(x.ed->load(x.m, "D:\\U.TXT", true));  // a UTF-8 text
    // A UTF-8 block file is read as its characters, a CP437 one as its bytes.
    put("ublock.txt", "\xC3\xB1\n");
    put("cblock.txt", "\x82\n");
    x.at(1, 2);
    x.script.fileNames = {"D:\\UBLOCK.TXT"};
    x.run(ReadBlock);
    x.script.fileNames = {"D:\\CBLOCK.TXT"};
    x.run(ReadBlock);
    EXPECT_EQ(x.lines(), (Lines{"\x81\x82\xA4", ""}));
    // One with a character CP437 lacks cannot go into a UTF-8 text: nothing is read.
    put("euro.txt", "5\xE2\x82\xAC\n");
    x.script.fileNames = {"D:\\EURO.TXT"};
    x.run(ReadBlock);
    EXPECT_EQ(x.lines(), (Lines{"\x81\x82\xA4", ""}));
    ASSERT_EQ(x.errorCodes(), std::vector<uint16_t>{err::Reading});
    EXPECT_EQ(x.script.errors[0].second, "D:\\EURO.TXT holds characters code page 437 lacks");
    // Write block writes the text's encoding and line ends, Print block the printer's CP437.
    x.at(1, 1);
    x.run(BlockBegin);
    x.at(1, 4);
    x.run(BlockEnd);
    x.script.fileNames = {"D:\\OUT.TXT"};
    x.run(WriteBlock);
    EXPECT_EQ(get("out.txt"), "\xC3\xBC\xC3\xA9\xC3\xB1\n");
    x.shared->printerPort = 2;
    x.run(PrintBlock);
    EXPECT_EQ(get("printer.out"), "\x81\x82\xA4\r\n");
    ASSERT_TRUE(x.ed->save(x.m, "D:\\U.TXT"));
    EXPECT_EQ(get("u.txt"), "\xC3\xBC\xC3\xA9\xC3\xB1\n");

    // Into a CP437 text, the same file goes as its bytes, which are saved as they were.
    put("c.txt", "x\r\n");
    ASSERT_TRUE(x.ed->load(x.m, "D:\\C.TXT", true));
    x.at(1, 2);
    x.script.fileNames = {"D:\\EURO.TXT"};
    x.run(ReadBlock);
    ASSERT_TRUE(x.ed->save(x.m, "D:\\C.TXT"));
    EXPECT_EQ(get("c.txt"), "x5\xE2\x82\xAC\r\n");
}

}  // namespace
}  // namespace editor::test
