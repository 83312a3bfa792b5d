/*
 * Exercises the command processor, which turns key sequences into command numbers through a byte
 * table and also holds a stream of commands pushed by code, and the window loop that consumes
 * them. The first tests edit and search the table within its fixed area. The later ones push
 * commands into the stream and run a window's process loop, checking which commands the window
 * acts on, which end the loop and how a pending error interrupts it.
 */
#include "toolkit/command_processor.h"

#include <gtest/gtest.h>

#include <vector>

#include "toolkit/command_window.h"
#include "toolkit/keyboard.h"
#include "toolkit_fixture.h"

namespace toolkit::test {
namespace {

// <F1> 31, <^K><^B> 81, <Esc> 4.
const std::vector<uint8_t> kTable = {3, 0x00, 0x3B, 31, 3, 0x0B, 0x02, 81, 2, 0x1B, 4, 0};
// A key word has the scan code in its high byte and the character in its low byte. The table keeps
// just the character 0x0B for this key, while F1, which has no character, is stored as 0 followed
// by its scan code 0x3B.
constexpr uint16_t kCtrlK = 0x250B;
constexpr uint16_t kF1 = config::KeyWord::extended(config::keys::F1).value;
constexpr uint16_t kEsc = config::keys::EscKey.value;

class ProcessorTest : public ToolkitTest {
protected:
    CommandProcessor* processor(uint16_t area, std::vector<uint8_t> table = kTable) {
        // The error starts at a value other than None, so the check fails if create does not write
        // it.
        uint16_t e = 0xFFFF;
        CommandProcessor* cp = CommandProcessor::create(m, table, area, config::key_option::FoldControl, &e);
        EXPECT_EQ(e, err::None);
        return cp;
    }
};

TEST_F(ProcessorTest, AddingReplacesInPlaceOrAppends) {
    CommandProcessor* cp = processor(40);
    uint16_t before = cp->bytesUsed();
    EXPECT_EQ(cp->addCommand(kF1, 202), err::None);
    EXPECT_EQ(cp->bytesUsed(), before);  // replaced, not appended
    uint16_t f1 = kF1;
    EXPECT_EQ(cp->lookup(std::span<const uint16_t>(&f1, 1)), 202);
    EXPECT_EQ(cp->addCommand(0x3200, 201), err::None);  // Alt+M
    // The new entry takes four bytes: a length of 3, a zero, the scan code 0x32 and the command
    // number.
    EXPECT_EQ(cp->bytesUsed(), before + 4);
    uint16_t seq[2] = {kCtrlK, 0x3062};                        // Ctrl+K, b
    // The low bytes 0x0B and 0x02 match the second entry, so its command at index 7 changes from
    // 81 to 90 in place.
    EXPECT_EQ(cp->addCommand(seq[0], 0x3002, 90), err::None);  // same bytes as <^K><^B>
    EXPECT_EQ(cp->table()[5], 0x0B);
    EXPECT_EQ(cp->table()[7], 90);
    // Command 0 disables an entry; the key then matches nothing.
    EXPECT_EQ(cp->addCommand(0x3200, 0), err::None);
    uint16_t altM = 0x3200;
    EXPECT_EQ(cp->lookup(std::span<const uint16_t>(&altM, 1)), 0);
}

TEST_F(ProcessorTest, AddingReportsConflictsFullTablesAndBadSequences) {
    // The closing zero is not counted: the 12-byte table uses 11 bytes, and 11 plus 4 gives an
    // area of 15.
    CommandProcessor* cp = processor(uint16_t(kTable.size() - 1 + 4));  // room for one more 1-key extended entry
    struct Case {
        std::vector<uint16_t> keys;
        uint16_t expected;
    };
    // The order matters because every case works on the same processor. The refused sequences must
    // leave the table as it was, or the fifth case would no longer fit; that case fills the area,
    // which is why the sixth fails.
    std::vector<Case> cases = {
        {{kCtrlK}, err::KeyConflict},        // prefix of <^K><^B>
        {{kEsc, 0x1E61}, err::KeyConflict},  // <Esc> is a prefix of the new sequence
        {{}, err::BadKeySequence},
        {{0x1E01, 0x1E01, 0x1E01}, err::BadKeySequence},
        {{0x3200}, err::None},  // fills the area exactly
        {{0x1300}, err::KeyTableFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keys " << c.keys.size() << " first " << std::hex
                                        << (c.keys.empty() ? 0 : c.keys[0]));
        EXPECT_EQ(cp->addSequence(c.keys, 150), c.expected);
    }
    EXPECT_EQ(cp->bytesUsed(), cp->areaSize());
}

TEST_F(ProcessorTest, CreateRefusesATableLargerThanItsArea) {
    uint16_t e = 0;
    // The table needs 11 bytes and the area has 8, so create returns null and gives the reason
    // through e.
    EXPECT_EQ(CommandProcessor::create(m, kTable, 8, 0, &e), nullptr);
    EXPECT_EQ(e, err::KeyTableFull);
}

TEST_F(ProcessorTest, StreamedCommandsComeFirstInOrder) {
    CommandProcessor* cp = processor(40);
    EXPECT_TRUE(cp->pushCommand(cmd::Up));
    EXPECT_TRUE(cp->pushCommand(cmd::Char, 0x1E61, 'a'));
    EXPECT_TRUE(cp->keyWaiting(m));
    Command a = cp->getCommand(m, nullptr);
    Command b = cp->getCommand(m, nullptr);
    EXPECT_EQ(a.command, cmd::Up);
    EXPECT_EQ(b.command, cmd::Char);
    EXPECT_EQ(b.ch, 'a');
    EXPECT_EQ(cp->streamCount(), 0);
    // The stream is empty again at this point, so it takes exactly kStreamSize commands and
    // refuses the next.
    for (int i = 0; i < CommandProcessor::kStreamSize; ++i) EXPECT_TRUE(cp->pushCommand(uint8_t(i)));
    EXPECT_FALSE(cp->pushCommand(cmd::Up));
}

// A window that records the commands its loop acts on. It lives in the image heap, as every
// window does, so its record is plain bytes in the object rather than a host container.
class RecordingWindow : public CommandWindow {
public:
    // Recording stops after 16 commands so the array cannot overrun, but each command still goes
    // on to the base class.
    bool handleCommand(pc::Machine& m, uint8_t c) override {
        if (count_ < sizeof seen_) seen_[count_++] = c;
        return CommandWindow::handleCommand(m, c);
    }
    std::vector<uint8_t> handled() const { return {seen_, seen_ + count_}; }
    void forget() { count_ = 0; }

private:
    uint8_t seen_[16] = {};
    uint8_t count_ = 0;
};

TEST_F(ProcessorTest, ProcessHandsBackHighCommandsAndEndsOnExitCommands) {
    CommandProcessor* cp = processor(40);
    auto* w = make<RecordingWindow>(m);
    ASSERT_EQ(w->create(m, Rect{5, 5, 10, 30}, defaultColorSet(), wopt::Framed, cp), err::None);

    // These two values sit on either side of the limit: the first is the highest command the
    // window handles itself, the second lies just above the first one handed back.
    constexpr uint8_t kLastActed = cmd::FirstHandedBack - 1, kHandedBack = cmd::FirstHandedBack + 1;
    for (uint8_t c : {cmd::Up, cmd::Down, kLastActed, kHandedBack, cmd::ScrollUp}) cp->pushCommand(c);
    EXPECT_EQ(w->process(m), kHandedBack);
    EXPECT_EQ(w->lastCommand(), kHandedBack);
    EXPECT_EQ(w->handled(), (std::vector<uint8_t>{cmd::Up, cmd::Down, kLastActed}));
    EXPECT_EQ(cp->streamCount(), 1);  // ScrollUp stays for the next loop

    cp->clearStream();
    w->forget();
    // Down is below the limit and was acted on before; as an exit command it now ends the loop
    // without reaching handleCommand.
    w->addExitCommand(cmd::Down);
    for (uint8_t c : {cmd::Up, cmd::Down, cmd::Right}) cp->pushCommand(c);
    EXPECT_EQ(w->process(m), cmd::Down);
    EXPECT_EQ(w->handled(), (std::vector<uint8_t>{cmd::Up}));

    cp->clearStream();
    // Quit and Error end the loop without having been added as exit commands.
    for (uint8_t c : {cmd::Quit, cmd::Right}) cp->pushCommand(c);
    EXPECT_EQ(w->process(m), cmd::Quit);
    cp->clearStream();
    cp->pushCommand(cmd::Error);
    EXPECT_EQ(w->process(m), cmd::Error);
}

TEST_F(ProcessorTest, PendingFatalErrorStopsProcessUntilRead) {
    CommandProcessor* cp = processor(40);
    auto* w = make<CommandWindow>(m);
    ASSERT_EQ(w->create(m, Rect{5, 5, 10, 30}, defaultColorSet(), wopt::Framed, cp), err::None);
    // The error callback captures nothing, so it can reach this vector only because it is static;
    // being static, it has to be cleared before use.
    static std::vector<uint16_t> reported;
    reported.clear();
    w->setErrorProc([](pc::Machine&, CommandWindow*, uint16_t code, std::string_view) { reported.push_back(code); });
    w->reportError(m, 27102, "Invalid number");
    EXPECT_EQ(w->pendingError(), 0);  // class 1: cleared once reported
    w->reportError(m, err::NoMemory);
    EXPECT_EQ(w->pendingError(), err::NoMemory);
    EXPECT_EQ(reported, (std::vector<uint16_t>{27102, 8}));
    // While the error is pending, process returns Error and leaves this command in the stream.
    // Once takeError has cleared the error, the next call hands the command back.
    cp->pushCommand(cmd::FirstHandedBack);
    EXPECT_EQ(w->process(m), cmd::Error);
    EXPECT_EQ(w->takeError(), err::NoMemory);
    EXPECT_EQ(w->process(m), cmd::FirstHandedBack);
}

}  // namespace
}  // namespace toolkit::test
