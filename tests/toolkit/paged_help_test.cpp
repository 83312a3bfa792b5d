// The paged help window over help files built here with the help compiler and read through
// DOS from a drive mapped to a temporary directory.
#include "toolkit/paged_help.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/blocks.h"
#include "dos_fixture.h"
#include "helpc/help_compiler.h"
#include "key_script.h"
#include "toolkit/mouse.h"
#include "toolkit/pick_list.h"

namespace toolkit::test {
namespace {

// Two topics: "Keys" runs over two pages of a 9-row window and refers to "Blocks" and to the
// index; "Blocks" refers back.
const char* kSource = R"(@topic 1 Keys
{3:Moving around}
Use the {1:arrow} keys.
See [Blocks](2) for marking.
line 4
line 5
line 6
line 7
line 8
line 9
second page
Back to the [Index](0).
@topic 2 Blocks
{2:Blocks} are marked with F7 and F8.
Back to [Keys](1).
)";

// Uses EXPECT because an ASSERT cannot return from a function with a result. A source that fails
// to parse marks the test as failed and yields an empty vector.
std::vector<uint8_t> compiled(const std::string& source) {
    std::string error;
    auto src = helpc::parse(source, error);
    EXPECT_TRUE(src) << error;
    return src ? helpc::compile(*src) : std::vector<uint8_t>{};
}

// Collects the codes passed to recordError, which has no argument for a test's own data. SetUp
// empties it, and the damaged-file test does so again before each case.
std::vector<uint16_t> g_errors;
void recordError(pc::Machine&, CommandWindow*, uint16_t code, std::string_view) { g_errors.push_back(code); }

// Gives each part of the window its own colour byte, so that one attribute tells what was drawn:
// 0x1E is a reference, 0x5F the selected one. The tests compare with these literal values, so a
// change here must be made there too.
ColorSet helpColors() {
    ColorSet c = config::colorRecord().Help;
    c[help_pair::Normal] = {0x70, 0x07};
    c[help_pair::Switch1] = {0x71, 0x0F};
    c[help_pair::Switch2] = {0x72, 0x0F};
    c[help_pair::Switch3] = {0x74, 0x0F};
    c[help_pair::Reference] = {0x1E, 0x09};
    c[help_pair::SelectedReference] = {0x5F, 0x70};
    c[help_pair::IndexSelected] = {0x2F, 0x70};
    c[pair::Header] = {0x3F, 0x70};
    return c;
}

class PagedHelpTest : public DosTest {
protected:
    // The window is only constructed here. Opening it is left to the tests, because the help file
    // and the environment must be in place first. A failed ASSERT in SetUp keeps the test body
    // from running.
    void SetUp() override {
        DosTest::SetUp();
        g_errors.clear();
        const config::BlockInfo& b = config::block(config::BlockId::HelpKeys);
        cp = CommandProcessor::create(m, b.data, b.area, config::key_option::FoldControl);
        ASSERT_NE(cp, nullptr);
        cp->setErrorProc(recordError);
        help = make<PagedHelpWindow>(m);
        ASSERT_NE(help, nullptr);
    }
    // The window of the program: frame over columns 9-72 and rows 8-18.
    uint16_t create(std::string_view name = "EDIT.HLP") {
        // The rectangle is the inside of the window, nine rows of 62 columns, and the frame lies
        // one cell beyond it. Page counts and header columns in the tests follow from this size.
        return help->create(m, name, Rect{9, 10, 17, 71}, helpColors(), wopt::Framed | wopt::Clear, cp,
                            hopt::TopicIndex | hopt::History);
    }
    CommandProcessor* cp = nullptr;
    PagedHelpWindow* help = nullptr;
};

// Keys and checks are queued in the script and nothing runs until process is called near the end.
// Each queued call then sees the screen as the keys before it left it.
TEST_F(PagedHelpTest, FoundOnThePathPagedFollowedAndRememberedWithTheIndexAsAPickList) {
    makeDir("HELP");
    writeFile("HELP/EDIT.HLP", compiled(kSource));
    // The search has to get past a directory that does not exist and an empty entry before it
    // reaches C:\HELP. The program's own directory holds no help file here.
    setEnvironment({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\NOPE;;C:\\HELP"}, "C:\\BIN\\MORVA.EXE");
    ASSERT_EQ(create(), err::None);
    EXPECT_TRUE(help->fileOpen());
    ASSERT_EQ(help->showTopic(m, 1), err::None);
    // The first nine text lines fill the nine rows of page 1, which leaves two lines for page 2.
    EXPECT_EQ(help->pageCount(), 2);
    // Counts the references of the whole topic, "Blocks" on page 1 and "Index" on page 2, not
    // those of the page shown.
    EXPECT_EQ(help->referenceCount(), 2);

    m.script().call([&](pc::Machine&) {
        // Headers are centred over the 62 inner columns: six characters leave 56, half of that is
        // 28, and 10 + 28 gives column 38.
        EXPECT_EQ(text(8, 38, 43), " Keys ");
        EXPECT_EQ(attrAt(8, 38), 0x3F);
        EXPECT_EQ(text(18, 11, 30), "      PgDn for more ") << "PgUp and '/' hidden on the first page";
        EXPECT_EQ(text(9, 10, 22), "Moving around");
        // The switch marks take up no columns: the 13 letters fill columns 10 to 22, and the 3 in
        // the source selects the Switch3 colour.
        EXPECT_EQ(attrAt(9, 10), 0x74);
        EXPECT_EQ(attrAt(9, 23), 0x70) << "the rest of the row is blank in the normal colour";
        EXPECT_EQ(text(10, 10, 27), "Use the arrow keys");
        EXPECT_EQ(attrAt(10, 14), 0x70);
        EXPECT_EQ(attrAt(10, 18), 0x71);
        // Brackets and topic number are not drawn, so the name starts right after "See " at column
        // 14.
        EXPECT_EQ(text(11, 14, 19), "Blocks");
        EXPECT_EQ(attrAt(11, 14), 0x5F) << "the first reference is selected";
        EXPECT_EQ(text(17, 10, 15), "line 9");
    });
    keys::press(m, keys::PgDn);
    m.script().call([&](pc::Machine&) {
        EXPECT_EQ(help->page(), 2);
        EXPECT_EQ(text(18, 11, 30), " PgUp      for more ");
        EXPECT_EQ(text(9, 10, 20), "second page");
        EXPECT_EQ(text(10, 22, 26), "Index");
        EXPECT_EQ(attrAt(10, 22), 0x5F);
        // Row 11 held "See Blocks" on page 1, so this shows that a shorter page clears the rows
        // below its text.
        EXPECT_EQ(text(11, 10, 71), std::string(62, ' '));
        EXPECT_EQ(attrAt(17, 40), 0x70);
    });
    keys::press(m, keys::PgUp);
    // Turning back has selected the first reference of page 1 again, so Enter follows "Blocks"
    // rather than "Index".
    keys::press(m, keys::Enter);  // follows "Blocks"
    m.script().call([&](pc::Machine&) {
        EXPECT_EQ(help->currentTopic(), 2);
        EXPECT_EQ(text(8, 37, 44), " Blocks ");
        // Column 12 is where the P of "PgUp" stood. With a single page the frame's horizontal line
        // shows there instead.
        EXPECT_EQ(charAt(18, 12), 0xC4) << "one page: no page header";
        EXPECT_EQ(attrAt(9, 10), 0x72);
        EXPECT_EQ(text(10, 18, 21), "Keys");
        EXPECT_EQ(attrAt(10, 18), 0x5F);
    });
    // Going back restores the page and the selected reference along with the topic. It also
    // removes the entry from the history, which is why the count drops to 0.
    keys::press(m, keys::AltF1);  // back to "Keys", page 1, "Blocks" selected
    m.script().call([&](pc::Machine&) {
        EXPECT_EQ(help->currentTopic(), 1);
        EXPECT_EQ(help->page(), 1);
        EXPECT_EQ(help->selectedReference(), 0);
        EXPECT_EQ(help->historyCount(), 0);
    });
    keys::press(m, keys::AltF1);  // no earlier topic: nothing happens
    m.script().call([&](pc::Machine&) {
        EXPECT_EQ(help->currentTopic(), 1);
        EXPECT_EQ(text(8, 38, 43), " Keys ");
    });
    // Moves to page 2, where "Index" becomes the selected reference. Enter then leads to topic 0,
    // which is the index.
    keys::press(m, keys::End);
    keys::press(m, keys::Tab);    // the only reference of page 2 stays selected (wrapping)
    keys::press(m, keys::Enter);  // to the topic index
    m.script().call([&](pc::Machine&) {
        EXPECT_TRUE(help->showingIndex());
        EXPECT_EQ(text(8, 34, 46), " Topic Index ");
        EXPECT_EQ(text(18, 11, 23), " \xB3\xB3  for more") << "no arrows: every entry is shown";
        // Entries are as wide as the longest name plus a blank on either side: "Blocks" gives 8,
        // so the second entry starts at column 18.
        EXPECT_EQ(text(9, 10, 17), " Keys   ");
        EXPECT_EQ(attrAt(9, 11), 0x2F) << "the current entry in the hot-spot colour";
        EXPECT_EQ(text(9, 18, 25), " Blocks ");
        EXPECT_EQ(attrAt(9, 19), 0x70);
    });
    keys::press(m, keys::Right);
    keys::press(m, keys::Enter);
    // Runs the whole script. Enter in the index ends process with Select and leaves it to the
    // caller to show the chosen topic.
    EXPECT_EQ(help->process(m), cmd::Select);
    EXPECT_EQ(help->chosenTopic(), 2);
    EXPECT_TRUE(g_errors.empty());
    // An empty script proves that every queued check was reached; checks left in the queue would
    // otherwise go unnoticed.
    EXPECT_TRUE(m.script().empty());
}

// Here helpRoutine runs the window itself, and it must leave the screen as it found it both times.
TEST_F(PagedHelpTest, HelpRoutineMapsTheWindowsTopicAndEscGoesBackToTheIndex) {
    makeDir("BIN");
    writeFile("BIN/EDIT.HLP", compiled(kSource));  // beside the program
    // PATH leads nowhere, so the file can only be found through the directory in the program's
    // path.
    setEnvironment({"PATH=C:\\NOPE"}, "C:\\BIN\\MORVA.EXE");
    ASSERT_EQ(create(), err::None);
    // Must come before helpRoutine, which is given no help window of its own.
    setHelpWindow(m, help);
    auto* calendar = make<CommandWindow>(m);
    // The offset is added to the number passed with this window: 1 + 1 shows topic 2, "Blocks".
    help->setTopicOffset(calendar, 1);
    paintPattern();
    // Taken before help opens. Both later comparisons use it, so a single cell not restored fails
    // the test.
    auto before = snapshot();

    m.script().call([&](pc::Machine&) { EXPECT_EQ(text(8, 37, 44), " Blocks "); });
    // A topic opened directly closes on one Esc, unlike the one reached through the index below.
    keys::press(m, keys::Esc);
    helpRoutine(m, calendar, 1);  // topic 1 + 1
    EXPECT_EQ(snapshot(), before);

    // From the index: a chosen topic, Esc back to the index, Esc out.
    keys::press(m, keys::Right);
    keys::press(m, keys::Enter);
    m.script().call([&](pc::Machine&) {
        EXPECT_EQ(help->currentTopic(), 2);
        EXPECT_EQ(text(8, 37, 44), " Blocks ");
    });
    // The topic was chosen from the index, so the first Esc returns there and only the next one
    // closes help.
    keys::press(m, keys::Esc);
    m.script().call([&](pc::Machine&) {
        EXPECT_TRUE(help->showingIndex());
        EXPECT_EQ(text(8, 34, 46), " Topic Index ");
    });
    keys::press(m, keys::Esc);
    // Number 0 without a window opens the index. The choice made there is shown by helpRoutine
    // itself and not handed back.
    helpRoutine(m, nullptr, 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(m.script().empty());
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(PagedHelpTest, IndexHeaderShowsArrowsWhileEntriesLieAboveOrBelow) {
    std::string src;
    // The longest name, "Topic 30", has 8 characters, so entries are 10 wide and six fit in 62
    // columns.
    for (int t = 1; t <= 30; ++t) src += "@topic " + std::to_string(t) + " Topic " + std::to_string(t) + "\ntext\n";
    writeFile("EDIT.HLP", compiled(src));
    // Three rows of six entries: 18 of the 30 are shown.
    ASSERT_EQ(help->create(m, "EDIT.HLP", Rect{9, 10, 11, 71}, helpColors(), wopt::Framed | wopt::Clear, cp,
                           hopt::TopicIndex),
              err::None);
    ASSERT_EQ(help->showTopic(m, 0), err::None);
    m.script().call([&](pc::Machine&) {
        EXPECT_EQ(text(12, 11, 23), " \xB3\x19  for more");
        EXPECT_EQ(text(9, 10, 19), " Topic 1  ");
    });
    keys::press(m, keys::PgDn);
    // Thirty entries make five rows, of which three show. Both arrows together therefore mean that
    // rows 2 to 4 are in view, with entry 19 at the start of row 4.
    m.script().call([&](pc::Machine&) {
        EXPECT_EQ(text(12, 11, 23), " \x18\x19  for more");
        EXPECT_EQ(help->indexList()->current(), 19);
    });
    keys::press(m, keys::End);
    m.script().call([&](pc::Machine&) { EXPECT_EQ(text(12, 11, 23), " \x18\xB3  for more"); });
    keys::press(m, keys::Enter);
    EXPECT_EQ(help->process(m), cmd::Select);
    EXPECT_EQ(help->chosenTopic(), 30);
}

// Each case damages a copy of a good file in one place. The error must come from the step that
// first needs the damaged part: create for the header, showTopic for a topic's entry or text.
TEST_F(PagedHelpTest, DamagedFilesAreRefusedWithTheirErrors) {
    const std::vector<uint8_t> good = compiled(kSource);
    help::HelpHeader h;
    std::memcpy(&h, good.data(), sizeof h);
    // Start of the topic table: behind the 34-byte header come two bytes per topic, the name area
    // and two bytes per index entry.
    const size_t table = 34 + 2 * h.topicCount + h.nameAreaSize + 2 * h.indexCount;
    // Topics count from 1 and entries take 6 bytes, a 4-byte offset and a 2-byte length. Topic 2
    // is at table + 6.
    auto entryOf = [&](std::vector<uint8_t>& f, int topic) { return f.data() + table + 6 * (topic - 1); };

    // The topic and showStatus are used only where createStatus is 0, since a window that failed
    // to open shows nothing.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool write;
        uint16_t createStatus;
        uint16_t topic;
        uint16_t showStatus;
    };
    const Case cases[] = {
        {"no help file", [](auto&) {}, false, err::HelpNotFound, 0, 0},
        {"wrong signature", [](auto& f) { f[3] = '2'; }, true, err::HelpSignature, 0, 0},
        {"shorter than its header", [](auto& f) { f.resize(20); }, true, err::HelpSignature, 0, 0},
        {"topic table cut off", [&](auto& f) { f.resize(table + 6 + 3); }, true, 0, 2, err::HelpBadData},
        {"packed text past the end",
         [&](auto& f) {
             // Points two bytes before the end, so the offset itself is inside the file but the
             // text runs out of it.
             uint32_t off = uint32_t(f.size() - 2);
             std::memcpy(entryOf(f, 1), &off, 4);
         },
         true, 0, 1, err::HelpBadData},
        {"packed length past the end",
         [&](auto& f) {
             // The largest length that still fits the buffer. It passes that limit and fails only
             // against the end of the file.
             uint16_t len = h.bufferSize;
             std::memcpy(entryOf(f, 2) + 4, &len, 2);
         },
         true, 0, 2, err::HelpBadData},
        {"packed length beyond the buffer",
         [&](auto& f) {
             // One byte more than the buffer holds, the smallest length that breaks this limit.
             uint16_t len = uint16_t(h.bufferSize + 1);
             std::memcpy(entryOf(f, 1) + 4, &len, 2);
         },
         true, 0, 1, err::HelpBadData},
        {"topic without text", [&](auto& f) { std::memset(entryOf(f, 2), 0xFF, 4); }, true, 0, 2, err::NoSuchTopic},
        {"topic above the count", [](auto&) {}, true, 0, 3, err::NoSuchTopic},
    };
    // Every read the window asks DOS for, as (file position, bytes asked), through a hook in
    // front of DOS that follows opens and seeks.
    struct Read {
        uint32_t at, count;
    };
    std::vector<Read> reads;
    std::map<uint16_t, uint32_t> position;
    // The old vector is read before the hook replaces it, as the hook calls DOS through it.
    const pc::Far dosVector = m.vector(0x21), hook(0x0200, kDataSeg);
    m.addEntry("test", hook, [&, dosVector](pc::Machine& mm, pc::Regs& r) {
        // DOS returns its results in the same registers, so the function number, handle and byte
        // count are kept from before the call.
        const pc::Regs in = r;
        mm.callFar(dosVector, r);
        // Carry set means the call failed: no handle was given and no position moved.
        if (r.cf()) return;
        // Open returns the handle in AX. Setting 0 also clears the position left by an earlier
        // file that had the same handle.
        if (in.ah() == 0x3D) position[r.ax()] = 0;
        // Seek returns the new position in DX:AX, so the hook need not work out the origin. DX = 1
        // and AX = 0x10 give 0x10010.
        if (in.ah() == 0x42 && position.count(in.bx())) position[in.bx()] = uint32_t(r.dx()) << 16 | r.ax();
        if (in.ah() == 0x3F && position.count(in.bx())) {
            // Records the count asked for, not the count delivered, since DOS shortens a read at
            // the end of the file. The position moves by what was really read.
            reads.push_back({position[in.bx()], in.cx()});
            position[in.bx()] += r.ax();
        }
    });
    m.setVector(0x21, hook);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_errors.clear();
        reads.clear();
        // The file of the case before must go, or the case without a help file would find it.
        std::filesystem::remove(root + "/EDIT.HLP");
        std::vector<uint8_t> f = good;
        c.damage(f);
        if (c.write) writeFile("EDIT.HLP", f);
        auto* w = make<PagedHelpWindow>(m);
        ASSERT_NE(w, nullptr);
        uint16_t status =
            w->create(m, "EDIT.HLP", Rect{9, 10, 17, 71}, helpColors(), wopt::Framed, cp, hopt::TopicIndex);
        EXPECT_EQ(status, c.createStatus);
        if (!status) {
            EXPECT_EQ(w->showTopic(m, c.topic), c.showStatus);
            // Exactly one report is expected, so an error passed on twice fails as well.
            EXPECT_EQ(g_errors, std::vector<uint16_t>{c.showStatus}) << "reported through the error routine";
            EXPECT_EQ(w->process(m), cmd::Error);
        }
        // A topic that cannot be shown does not close the file; only a failed create leaves it
        // closed.
        EXPECT_EQ(w->fileOpen(), status == 0);
        // Offsets and lengths are checked against the file before anything is read; only the
        // fixed-size header read may ask past a file shorter than a header, and is refused.
        EXPECT_EQ(reads.empty(), !c.write) << "the hook sees the window's reads";
        for (const Read& r : reads)
            EXPECT_TRUE(r.at + r.count <= (c.write ? f.size() : 0) || (r.at == 0 && status == err::HelpSignature))
                << "a read of " << r.count << " bytes at " << r.at;
        w->release(m);
        EXPECT_FALSE(w->fileOpen());
        delete w;
    }
}

TEST_F(PagedHelpTest, LimitsOfPagesAndReferencesAndTheNearestColumnRule) {
    // Topic 1: 25 pages. Topic 2: references laid out for Up/Down, then 56 in all.
    std::string src = "@topic 1 Long\n";
    // All pages but the last end in a forced page break, so the count does not depend on the
    // window's height.
    for (int p = 1; p <= 25; ++p) src += "page " + std::to_string(p) + (p < 25 ? "\n@page\n" : "\n");
    src += "@topic 2 Many\n[a](1)             [b](1)\n             [c](1)\n [d](1)" + std::string(37, ' ') + "[e](1)\n";
    // Five lettered references and six rows of nine make 59. The first 50 end with the fifth of
    // these rows, so the last row lies wholly beyond the limit.
    for (int line = 0; line < 6; ++line) {
        for (int k = 0; k < 9; ++k) src += "[x](1) ";
        src += "\n";
    }
    writeFile("EDIT.HLP", compiled(src));
    // The mouse is set up before the window is created, because the check of the processor's
    // options expects it to be known by then.
    ASSERT_TRUE(initMouse(m));
    installMouseHandler(m);
    ASSERT_EQ(create(), err::None);
    EXPECT_EQ(cp->options() & config::key_option::MouseCommands, config::key_option::MouseCommands)
        << "with a mouse the help window takes clicks";

    ASSERT_EQ(help->showTopic(m, 1), err::None);
    // Only the first 20 of the 25 pages are kept, and End stops at the last of those.
    EXPECT_EQ(help->pageCount(), 20);
    keys::press(m, keys::End);
    m.script().call([&](pc::Machine&) { EXPECT_EQ(text(9, 10, 16), "page 20"); });
    keys::press(m, keys::Esc);
    EXPECT_EQ(help->process(m), cmd::Quit);

    ASSERT_EQ(help->showTopic(m, 2), err::None);
    EXPECT_EQ(help->referenceCount(), 50);
    EXPECT_EQ(help->selectedReference(), 0);
    keys::press(m, keys::Right);  // b
    keys::press(m, keys::Down);   // c: the next row
    // "d" is at column 11 and "e" at column 49, so the middle is column 30, and "c" lies to the
    // left of it.
    keys::press(m, keys::Down);   // d: nearer to c's column than e
    m.script().call([&](pc::Machine&) {
        EXPECT_EQ(help->selectedReference(), 3);
        EXPECT_EQ(attrAt(11, 11), 0x5F);
        EXPECT_EQ(attrAt(9, 10), 0x1E);
        // Row 9 of the page holds references 51 to 56: drawn, never selectable.
        EXPECT_EQ(text(17, 10, 10), "x");
        EXPECT_EQ(attrAt(17, 12), 0x1E);
    });
    keys::press(m, keys::Up);        // back to c
    keys::press(m, keys::ShiftTab);  // b
    // The selection stands on "b", so the first click has to move it before the second can follow
    // the reference.
    keys::click(m, 11, 49);          // e: selected by the click...
    keys::click(m, 11, 49);          // ...and followed by the second
    m.script().call([&](pc::Machine&) {
        EXPECT_EQ(help->currentTopic(), 1);
        // One entry comes from showing topic 2 after topic 1, the other from following "e".
        EXPECT_EQ(help->historyCount(), 2);
    });
    keys::press(m, keys::AltF1);
    m.script().call([&](pc::Machine&) {
        EXPECT_EQ(help->currentTopic(), 2);
        EXPECT_EQ(help->selectedReference(), 4);
    });
    // The press alone ends process, so the matching release may remain in the script.
    keys::click(m, 3, 3);  // outside the window: help closes
    EXPECT_EQ(help->process(m), cmd::Quit);
    EXPECT_LE(m.script().size(), 1u) << "only the button release is left";
}

}  // namespace
}  // namespace toolkit::test
