/*
 * Feeds key presses and raw scan bytes into a booted machine and checks what the BIOS makes of
 * them. The bytes arrive through INT 09h, which updates the shift flags in the BIOS data and puts
 * words into the key buffer; the tests take these out again through INT 16h or with
 * readBufferedKey. A word holds a scan code in its high byte and a character in its low byte.
 * Flags and buffer carry over from one step to the next within a test, so the order of presses and
 * reads matters. The final test looks at the key table alone, without a machine.
 */
#include <cstdio>
#include <optional>
#include <vector>

#include "bios_fixture.h"
#include "pc/bios/keyboard.h"

namespace pc::test {
namespace {

using bios::readBufferedKey;

// The middle field tells keys that share a make code apart: key(0x47) is keypad 7, while
// grey(0x47) is the separate Home key, which sends an E0 prefix.
constexpr KeyPress key(uint8_t make, uint8_t mods = 0) { return KeyPress{make, false, mods}; }
constexpr KeyPress grey(uint8_t make, uint8_t mods = 0) { return KeyPress{make, true, mods}; }

// Four digits and the terminator fit the buffer for any 16-bit value.
std::string hex(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

class KeyboardTest : public BiosTest {
protected:
    // What AH=01h and AH=11h see at the head of the buffer (nullopt: ZF set).
    std::optional<uint16_t> peek(uint8_t ah) {
        // The function number goes into AH, so 0x11 becomes AX=1100h. A peek with AH=01h can
        // change the buffer, because it throws away enhanced-only words at the head.
        Regs r = call(0x16, uint16_t(ah << 8));
        if (r.zf()) return std::nullopt;
        return r.ax();
    }
};

// A program hooking INT 09h in front of the BIOS sees each byte at port 60h and the shift
// byte the BIOS has built so far.
TEST_F(KeyboardTest, HookedInt09SeesAltTabAndItArrivesOnlyThroughEnhancedRead) {
    struct Seen {
        uint8_t code, shift;
    };
    std::vector<Seen> seen;
    // The old vector must be fetched before the hook is installed, or the hook would chain to
    // itself.
    Far old = m.vector(0x09);
    Far hook(0x0100, 0x2000);
    m.addEntry(
        "test", hook,
        [&, old](Machine& mm, Regs& r) {
            // Recorded before chaining, so the shift byte still reflects the bytes before this
            // one. Reading port 60h here does not use the byte up; the BIOS reads it again in the
            // chained call.
            seen.push_back({mm.in(0x60), bda(mm).kbdFlags1});
            mm.callFar(old, r);
        },
        Segment(0x2000));
    m.setVector(0x09, hook);

    press(key(0x0F, mods::Alt));
    ASSERT_EQ(seen.size(), 4u);  // 38 0F 8F B8
    EXPECT_EQ(seen[1].code, 0x0F);
    EXPECT_EQ(seen[1].shift & 0x08, 0x08) << "Alt is down when Tab's make code arrives";
    EXPECT_EQ(d().kbdFlags1 & 0x08, 0) << "Alt released afterwards";

    EXPECT_EQ(peek(0x11), 0xA500);
    EXPECT_EQ(call(0x16, 0x1000).ax(), 0xA500);

    // Two words wait now, A500 for Alt+Tab and 1E61 for a. The standard peek discards the first to
    // reach the second, so the enhanced peek at the end finds nothing left.
    press(key(0x0F, mods::Alt));
    press(key(0x1E));
    EXPECT_EQ(peek(0x01), 0x1E61) << "AH=01h drops the enhanced-only word at the head";
    EXPECT_EQ(call(0x16, 0x0000).ax(), 0x1E61);
    EXPECT_FALSE(peek(0x11));
}

TEST_F(KeyboardTest, F11ComesOnlyThroughTheEnhancedFunctions) {
    press(key(0x57));
    EXPECT_EQ(peek(0x11), 0x8500);
    EXPECT_EQ(call(0x16, 0x1000).ax(), 0x8500);
    press(key(0x57));
    press(key(0x2D));
    // F11 is ahead of x in the buffer. The standard read removes it on the way, which is why the
    // count afterwards is zero and not one.
    EXPECT_EQ(call(0x16, 0x0000).ax(), 0x2D78) << "AH=00h skips F11 and returns the next key";
    EXPECT_EQ(bios::keysBuffered(m), 0);
}

TEST_F(KeyboardTest, BufferKeepsFifteenKeysAndBeepsWhenFull) {
    // Sixteen keys for a ring of sixteen words. Equal head and tail mean empty, so one slot has to
    // stay free and the sixteenth key is refused with a beep.
    const uint8_t letters[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                               0x18, 0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23};
    for (uint8_t make : letters) press(key(make));
    EXPECT_EQ(bios::keysBuffered(m), 15);
    EXPECT_EQ(host.beeps, 1);
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(call(0x16, 0x1000).ah(), letters[i]);
    }
    EXPECT_FALSE(peek(0x11));
    // The ring wraps: after the reads the next keys still go in and come out in order.
    press(key(0x24));
    press(key(0x25));
    // Reading fifteen words has moved the head close to the end of the ring, so these two keys
    // cross it. They are j (6A) and k (6B).
    EXPECT_EQ(readBufferedKey(m), 0x246A);
    EXPECT_EQ(readBufferedKey(m), 0x256B);
}

struct KeyCase {
    const char* name;
    KeyPress k;
    std::optional<uint16_t> standard;  // AH=00h/01h
    uint16_t enhanced;                 // AH=10h/11h
};

TEST_F(KeyboardTest, KeyWordsForStandardAndEnhancedReads) {
    using namespace mods;
    // Alt wins over Ctrl and Ctrl over Shift: Alt+Ctrl+a gives 1E00, Ctrl+Shift+a gives 1E01.
    // Where the two columns differ in value, the standard functions translate the enhanced word: a
    // low byte of E0 becomes 00 (47E0 to 4700), and a high byte of E0 becomes the key's scan code
    // (E00D to 1C0D, E02F to 352F).
    const KeyCase cases[] = {
        {"a", key(0x1E), 0x1E61, 0x1E61},
        {"Shift+a", key(0x1E, Shift), 0x1E41, 0x1E41},
        {"Ctrl+a", key(0x1E, Ctrl), 0x1E01, 0x1E01},
        {"Alt+a", key(0x1E, Alt), 0x1E00, 0x1E00},
        {"Ctrl+Shift+a", key(0x1E, Ctrl | Shift), 0x1E01, 0x1E01},
        {"Alt+Ctrl+a", key(0x1E, Alt | Ctrl), 0x1E00, 0x1E00},
        {"Esc", key(0x01), 0x011B, 0x011B},
        {"Alt+Esc", key(0x01, Alt), std::nullopt, 0x0100},
        {"Ctrl+2", key(0x03, Ctrl), 0x0300, 0x0300},
        {"Ctrl+6", key(0x07, Ctrl), 0x071E, 0x071E},
        {"Alt+1", key(0x02, Alt), 0x7800, 0x7800},
        {"Alt+=", key(0x0D, Alt), 0x8300, 0x8300},
        {"Shift+=", key(0x0D, Shift), 0x0D2B, 0x0D2B},
        {"Ctrl+Backspace", key(0x0E, Ctrl), 0x0E7F, 0x0E7F},
        {"Alt+Backspace", key(0x0E, Alt), std::nullopt, 0x0E00},
        {"Shift+Tab", key(0x0F, Shift), 0x0F00, 0x0F00},
        {"Ctrl+Tab", key(0x0F, Ctrl), std::nullopt, 0x9400},
        {"Alt+[", key(0x1A, Alt), std::nullopt, 0x1A00},
        {"Ctrl+]", key(0x1B, Ctrl), 0x1B1D, 0x1B1D},
        {"Enter", key(0x1C), 0x1C0D, 0x1C0D},
        {"Ctrl+Enter", key(0x1C, Ctrl), 0x1C0A, 0x1C0A},
        {"Alt+Enter", key(0x1C, Alt), std::nullopt, 0x1C00},
        {"Alt+;", key(0x27, Alt), std::nullopt, 0x2700},
        {"Shift+`", key(0x29, Shift), 0x297E, 0x297E},
        {"Ctrl+\\", key(0x2B, Ctrl), 0x2B1C, 0x2B1C},
        {"Alt+/", key(0x35, Alt), std::nullopt, 0x3500},
        {"Ctrl+Space", key(0x39, Ctrl), 0x3920, 0x3920},
        {"F1", key(0x3B), 0x3B00, 0x3B00},
        {"Shift+F1", key(0x3B, Shift), 0x5400, 0x5400},
        {"Ctrl+F5", key(0x3F, Ctrl), 0x6200, 0x6200},
        {"Alt+F10", key(0x44, Alt), 0x7100, 0x7100},
        {"Shift+F11", key(0x57, Shift), std::nullopt, 0x8700},
        {"Alt+F12", key(0x58, Alt), std::nullopt, 0x8C00},
        {"keypad 7", key(0x47), 0x4700, 0x4700},
        {"Shift+keypad 7", key(0x47, Shift), 0x4737, 0x4737},
        {"Ctrl+keypad 9", key(0x49, Ctrl), 0x8400, 0x8400},
        {"Ctrl+keypad 8", key(0x48, Ctrl), std::nullopt, 0x8D00},
        {"keypad 5", key(0x4C), std::nullopt, 0x4C00},
        {"Ctrl+keypad 5", key(0x4C, Ctrl), std::nullopt, 0x8F00},
        {"keypad -", key(0x4A), 0x4A2D, 0x4A2D},
        {"Alt+keypad +", key(0x4E, Alt), std::nullopt, 0x4E00},
        {"keypad *", key(0x37), 0x372A, 0x372A},
        {"Ctrl+keypad *", key(0x37, Ctrl), std::nullopt, 0x9600},
        {"Alt+keypad *", key(0x37, Alt), std::nullopt, 0x3700},
        {"keypad Del", key(0x53), 0x5300, 0x5300},
        {"Shift+keypad .", key(0x53, Shift), 0x532E, 0x532E},
        {"keypad Enter", grey(0x1C), 0x1C0D, 0xE00D},
        {"Ctrl+keypad Enter", grey(0x1C, Ctrl), 0x1C0A, 0xE00A},
        {"Alt+keypad Enter", grey(0x1C, Alt), std::nullopt, 0xA600},
        {"keypad /", grey(0x35), 0x352F, 0xE02F},
        {"Ctrl+keypad /", grey(0x35, Ctrl), std::nullopt, 0x9500},
        {"Alt+keypad /", grey(0x35, Alt), std::nullopt, 0xA400},
        {"grey Home", grey(0x47), 0x4700, 0x47E0},
        {"Shift+grey End", grey(0x4F, Shift), 0x4F00, 0x4FE0},
        {"Ctrl+grey Home", grey(0x47, Ctrl), 0x7700, 0x77E0},
        {"Ctrl+grey PgUp", grey(0x49, Ctrl), 0x8400, 0x84E0},
        {"Ctrl+grey Up", grey(0x48, Ctrl), std::nullopt, 0x8DE0},
        {"Ctrl+grey Right", grey(0x4D, Ctrl), 0x7400, 0x74E0},
        {"Alt+grey Left", grey(0x4B, Alt), std::nullopt, 0x9B00},
        {"Alt+grey Down", grey(0x50, Alt), std::nullopt, 0xA000},
        {"Ctrl+grey Del", grey(0x53, Ctrl), std::nullopt, 0x93E0},
        {"Alt+grey Ins", grey(0x52, Alt), std::nullopt, 0xA200},
        {"Ctrl+PrtSc", grey(0x37, Ctrl), 0x7200, 0x7200},
        {"102nd key", key(0x56), 0x565C, 0x565C},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        press(c.k);
        // The enhanced peek has to come first, since it leaves the word in place. The standard
        // peek drops an enhanced-only word, so the buffer ends up empty in that case too, without
        // a read.
        EXPECT_EQ(peek(0x11), c.enhanced) << "enhanced " << hex(peek(0x11).value_or(0xFFFF));
        auto standard = peek(0x01);
        EXPECT_EQ(standard, c.standard) << "standard " << hex(standard.value_or(0xFFFF));
        if (standard) { EXPECT_EQ(call(0x16, 0x0000).ax(), *c.standard); }
        EXPECT_EQ(bios::keysBuffered(m), 0) << "one word per keystroke";
        // Keeps a leftover word of a failed case from spoiling the next one.
        bios::clearKeyBuffer(m);
    }
}

TEST_F(KeyboardTest, CombinationsWithoutAKeyWordStoreNothing) {
    // Unlike the rows with nullopt in the table above, which still give the enhanced functions a
    // word, these combinations leave the buffer untouched.
    const KeyPress none[] = {key(0x02, mods::Ctrl), key(0x27, mods::Ctrl), key(0x56, mods::Alt), key(0x53, mods::Alt),
                             grey(0x5B)};
    for (KeyPress k : none) {
        SCOPED_TRACE(hex(k.make));
        press(k);
        EXPECT_EQ(bios::keysBuffered(m), 0);
    }
}

TEST_F(KeyboardTest, NumLockSwapsKeypadAndCapsLockSwapsLettersOnly) {
    // NumLock stays on for the rest of the test, since a press toggles it and the release does not
    // undo that.
    press(key(0x45));  // NumLock
    EXPECT_EQ(d().kbdFlags1 & 0x20, 0x20);
    press(key(0x47));
    press(key(0x47, mods::Shift));
    press(grey(0x47));
    press(key(0x4C));
    // Under NumLock the plain key types the digit 7 (37) and Shift turns it back into Home
    // (character 00). Keypad 5 gives the digit 35.
    EXPECT_EQ(readBufferedKey(m), 0x4737);
    EXPECT_EQ(readBufferedKey(m), 0x4700);
    EXPECT_EQ(readBufferedKey(m), 0x47E0) << "grey keys ignore NumLock";
    EXPECT_EQ(readBufferedKey(m), 0x4C35);

    press(key(0x3A));  // CapsLock
    press(key(0x1E));
    press(key(0x1E, mods::Shift));
    press(key(0x02));
    press(key(0x1A));
    // CapsLock makes a into A (41), and Shift reverses that to a (61). The digit 1 (31) and the
    // bracket (5B) come out as without CapsLock.
    EXPECT_EQ(readBufferedKey(m), 0x1E41);
    EXPECT_EQ(readBufferedKey(m), 0x1E61);
    EXPECT_EQ(readBufferedKey(m), 0x0231);
    EXPECT_EQ(readBufferedKey(m), 0x1A5B);
    EXPECT_EQ(d().kbdLeds & 0x07, 0x06) << "NumLock and CapsLock LEDs";
}

TEST_F(KeyboardTest, ShiftBytesFollowMakeAndBreakCodes) {
    // Bit 04 of kbdFlags1 stands for either Ctrl key, the same bit of kbdFlags3 for the right one
    // and bit 01 of kbdFlags2 for the left one. The common bit may clear only when both keys are
    // up.
    bytes({0xE0, 0x1D});  // right Ctrl down
    EXPECT_EQ(d().kbdFlags1 & 0x04, 0x04);
    EXPECT_EQ(d().kbdFlags3 & 0x04, 0x04);
    EXPECT_EQ(d().kbdFlags2 & 0x01, 0);
    bytes({0x1D});  // left Ctrl too; releasing the right one keeps Ctrl down
    bytes({0xE0, 0x9D});
    EXPECT_EQ(d().kbdFlags1 & 0x04, 0x04);
    EXPECT_EQ(d().kbdFlags3 & 0x04, 0);
    bytes({0x9D});
    EXPECT_EQ(d().kbdFlags1 & 0x04, 0);

    bytes({0xE0, 0x38});  // right Alt
    // AL returns kbdFlags1, where 08 is either Alt key; in AH, 08 is the right Alt.
    EXPECT_EQ(call(0x16, 0x1200).ax(), 0x0808);
    bytes({0xE0, 0xB8, 0x36});  // right Shift
    // Right Shift is bit 01 and left Shift is bit 02. Alt was released in the same run of bytes,
    // so its bit must be gone from AL.
    EXPECT_EQ(call(0x16, 0x0200).al(), 0x01);
    bytes({0xB6, 0x2A});
    EXPECT_EQ(call(0x16, 0x0200).al(), 0x02);
    bytes({0xAA});
    EXPECT_EQ(d().kbdFlags1, 0);

    // NumLock on: the keyboard wraps grey keys in fake shifts the BIOS ignores.
    bytes({0x2A, 0xE0, 0xAA, 0xE0, 0x47, 0xE0, 0xC7, 0xE0, 0x2A});
    // E0 AA and E0 2A are the fake release and press. Home itself arrives between them and gives
    // the same word as without Shift.
    EXPECT_EQ(d().kbdFlags1 & 0x02, 0x02) << "real left Shift still down";
    EXPECT_EQ(readBufferedKey(m), 0x47E0);
    bytes({0xAA});
    // A prefix still pending would turn the next plain byte into a grey key.
    EXPECT_EQ(d().kbdFlags3 & 0x02, 0) << "no E0 prefix left pending";
}

TEST_F(KeyboardTest, TogglesIgnoreTypematicRepeatsAndInsertStoresItsWord) {
    bytes({0x3A, 0x3A, 0x3A});
    EXPECT_EQ(d().kbdFlags1 & 0x40, 0x40);
    // kbdFlags1 holds the toggle's state, while the same bit in kbdFlags2 tells that the key is
    // held down. The break code BA clears the second.
    EXPECT_EQ(d().kbdFlags2 & 0x40, 0x40) << "CapsLock key down";
    bytes({0xBA});
    EXPECT_EQ(d().kbdFlags2 & 0x40, 0);
    EXPECT_EQ(call(0x16, 0x1200).ah() & 0x40, 0);

    // Both Insert keys flip the same toggle: the grey one sets bit 80 and the keypad one clears it
    // again. Insert also stores a word.
    press(grey(0x52));
    EXPECT_EQ(d().kbdFlags1 & 0x80, 0x80);
    press(key(0x52));
    EXPECT_EQ(d().kbdFlags1 & 0x80, 0);
    EXPECT_EQ(readBufferedKey(m), 0x52E0);
    EXPECT_EQ(readBufferedKey(m), 0x5200);
}

TEST_F(KeyboardTest, AltKeypadDigitsBuildACharacter) {
    bytes({0x38, 0x4D, 0xCD, 0x4C, 0xCC});  // Alt, keypad 6, keypad 5
    EXPECT_EQ(bios::keysBuffered(m), 0);
    // A digit multiplies the number so far by ten and adds itself: 0 * 10 + 6 = 6, then 6 * 10 + 5
    // = 65. Nothing is stored until Alt goes up, and then the word has scan code 0 (0041 for 65).
    EXPECT_EQ(d().altKeypad, 65);
    bytes({0xB8});
    EXPECT_EQ(call(0x16, 0x0000).ax(), 0x0041);
    bytes({0x38, 0x50, 0xD0, 0x52, 0xD2, 0x4F, 0xCF, 0xB8});  // 2 0 1 -> 201 (double corner)
    // 201 is C9. It also shows that the first number was cleared: continuing from 65 would have
    // left 177 in the low byte.
    EXPECT_EQ(readBufferedKey(m), 0x00C9);
}

TEST_F(KeyboardTest, CtrlBreakEmptiesBufferStoresZeroAndCallsInt1B) {
    int breaks = 0;
    m.addEntry(
        "test", Far(0, 0x2100), [&](Machine&, Regs&) { ++breaks; }, Segment());
    m.setVector(0x1B, Far(0, 0x2100));
    press(key(0x1E));
    // The a pressed before is still unread here. The single word found afterwards is the zero, so
    // the a is gone.
    press(grey(0x46, mods::Ctrl));
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(d().breakFlag & 0x80, 0x80);
    EXPECT_EQ(bios::keysBuffered(m), 1);
    EXPECT_EQ(call(0x16, 0x0000).ax(), 0x0000);
}

TEST_F(KeyboardTest, Int15InterceptMayChangeOrSwallowTheScanCode) {
    Far old = m.vector(0x15);
    m.addEntry(
        "test", Far(0, 0x2200),
        [old](Machine& mm, Regs& r) {
            // INT 15h AH=4Fh gets the scan code in AL. A changed AL replaces the key, and carry
            // clear on return tells the BIOS to ignore it. The tests match make codes only, so the
            // break codes pass on to the old handler.
            if (r.ah() == 0x4F && r.al() == 0x1E) r.a.setL(0x30);       // a -> b
            else if (r.ah() == 0x4F && r.al() == 0x2C) r.setCf(false);  // swallow z
            else mm.callFar(old, r);
        },
        Segment());
    m.setVector(0x15, Far(0, 0x2200));
    int acks = m.keyboardAcks();
    press(key(0x2C));
    press(key(0x1E));
    EXPECT_EQ(readBufferedKey(m), 0x3062);
    EXPECT_FALSE(readBufferedKey(m));
    // Two keys send a make and a break code each, which gives 4. The swallowed byte needs its
    // acknowledgement and EOI too, or later keyboard interrupts would be held up.
    EXPECT_EQ(m.keyboardAcks() - acks, 4) << "every byte acknowledged at port 61h";
    EXPECT_EQ(m.irqInService(), 0) << "every byte got its EOI";
}

TEST_F(KeyboardTest, WaitingReadTakesInterruptsUntilAKeyArrives) {
    uint64_t ticks = m.ticksRaised();
    // The script is filled before the call, because the read finds the buffer empty and waits
    // inside INT 16h while the host plays three ticks and then the key.
    host.ticks(3);
    host.key(key(0x10));
    EXPECT_EQ(call(0x16, 0x0000).ax(), 0x1071);
    EXPECT_EQ(m.ticksRaised() - ticks, 3u);
    EXPECT_TRUE(m.interruptsEnabled());
    host.key(key(0x57));
    host.key(key(0x11));
    EXPECT_EQ(call(0x16, 0x0000).ax(), 0x1177) << "F11 is skipped while waiting";
    // The standard read has used up F11; otherwise this enhanced read would return it. With buffer
    // and script both empty the host throws, so the wait cannot hang.
    EXPECT_THROW(call(0x16, 0x1000), ScriptExhausted);
}

TEST_F(KeyboardTest, StoreFunctionFillsTheBufferAndReportsFull) {
    // AH=05h takes the word in CX and returns AL=0 when stored, 1 when full. The refused sixteenth
    // word leaves the first one at the head.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(call(0x16, 0x0500, 0, uint16_t(0x3B00 + i)).al(), 0);
    EXPECT_EQ(call(0x16, 0x0500, 0, 0x1C0D).al(), 1);
    EXPECT_EQ(call(0x16, 0x1000).ax(), 0x3B00);
    // Words stored by programs get the same two views.
    bios::clearKeyBuffer(m);
    call(0x16, 0x0500, 0, 0x47E0);
    // The translation happens on reading: the buffer holds 47E0, and AH=00h hands out 4700.
    EXPECT_EQ(call(0x16, 0x0000).ax(), 0x4700);
}

// Characters of a host paste the PC could not type are told once, after the keys that came
// before them have been delivered, and then counted anew.
TEST_F(KeyboardTest, RefusedPasteCharactersAreToldOnceThePasteIsIn) {
    auto refused = [&] {
        Regs r = call(0x16, 0xE100);
        EXPECT_FALSE(r.cf());
        return r.ax();
    };
    EXPECT_EQ(refused(), 0);
    m.refusePasted();
    m.refusePasted();
    // Without a poll the key stays on its way, and the count of two is held back until it has been
    // delivered. The early question must not lose that count.
    m.pressKey(key(0x1E));  // a key of the paste still on its way to the BIOS
    EXPECT_EQ(refused(), 0) << "told before the paste is in";
    m.poll();
    EXPECT_EQ(refused(), 2);
    EXPECT_EQ(refused(), 0) << "told once";
    EXPECT_EQ(call(0x16, 0x1000).ah(), 0x1E);
}

// Keys stored while the host's paste comes in are marked: AH=E2h tells it of the key last
// read; typed keys and keys a program stores are not.
TEST_F(KeyboardTest, KeysOfAHostPasteAreToldAsPasted) {
    auto typed = [&](uint8_t make) {
        m.pressKey(key(make));
        while (m.keyboardBusy()) m.poll();
    };
    typed(0x1E);  // a
    m.setPasting(true);
    typed(0x30);  // b
    typed(0x1C);  // Enter
    m.setPasting(false);
    typed(0x2E);                    // c
    call(0x16, 0x0500, 0, 0x2064);  // d, stored by a program
    struct Want {
        uint8_t scan;
        uint16_t pasted;
    } want[] = {{0x1E, 0}, {0x30, 1}, {0x1C, 1}, {0x2E, 0}, {0x20, 0}};
    for (const Want& w : want) {
        SCOPED_TRACE(int(w.scan));
        EXPECT_EQ(call(0x16, 0x1000).ah(), w.scan);
        // Asked after the read, because the answer concerns the key last taken out and not the one
        // at the head.
        Regs r = call(0x16, 0xE200);
        EXPECT_FALSE(r.cf());
        EXPECT_EQ(r.ax(), w.pasted);
    }
}

TEST_F(KeyboardTest, PauseWaitsInsideTheHandlerUntilTheNextKey) {
    // Queued before the bytes, since the handler does not return from bytes() until this key has
    // ended the pause.
    host.ticks(2);
    host.key(key(0x1E));  // ends the pause, not stored
    bytes({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    EXPECT_EQ(d().kbdFlags2 & 0x08, 0);
    EXPECT_EQ(bios::keysBuffered(m), 0);
    EXPECT_EQ(m.ticksRaised(), 2u) << "the clock ran during the pause";
    press(key(0x30));
    EXPECT_EQ(readBufferedKey(m), 0x3062);
}

TEST_F(KeyboardTest, PrintScreenKeyCallsInt05) {
    int calls = 0;
    m.addEntry(
        "test", Far(0, 0x2300), [&](Machine&, Regs&) { ++calls; }, Segment());
    m.setVector(0x05, Far(0, 0x2300));
    bytes({0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA});
    // The sequence wraps the key in E0 2A and E0 AA. These fake shifts must leave kbdFlags1 at
    // zero, and the break code must not call INT 05h a second time.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(bios::keysBuffered(m), 0);
    EXPECT_EQ(d().kbdFlags1, 0);

    // Alt+Print Screen is SysRq: INT 15h AX=8500h down, 8501h up, repeats ignored.
    std::vector<uint16_t> sysReq;
    Far old = m.vector(0x15);
    m.addEntry(
        "test", Far(0, 0x2310),
        [&, old](Machine& mm, Regs& r) {
            if (r.ah() == 0x85) sysReq.push_back(r.ax());
            // Chaining lets the other INT 15h functions work, among them the scan code intercept
            // AH=4Fh that the keyboard handler calls.
            mm.callFar(old, r);
        },
        Segment());
    m.setVector(0x15, Far(0, 0x2310));
    bytes({0x38, 0x54, 0x54});
    EXPECT_EQ(call(0x16, 0x1200).ah() & 0x80, 0x80) << "SysReq key down";
    bytes({0xD4, 0xB8});
    EXPECT_EQ(sysReq, (std::vector<uint16_t>{0x8500, 0x8501}));
    EXPECT_EQ(calls, 1) << "no print screen for SysRq";
    EXPECT_EQ(bios::keysBuffered(m), 0);
}

TEST(KeyTable, LookupGivesTheWordForAKeystroke) {
    // The second member marks words that only the enhanced functions return. The optional argument
    // of keyWordFor is NumLock: with it keypad 7 gives 4737 instead of 4700.
    EXPECT_EQ(bios::keyWordFor(KeyPress{0x0F, false, mods::Alt}), (bios::KeyWord{0xA500, true}));
    EXPECT_EQ(bios::keyWordFor(KeyPress{0x47, true, 0}), (bios::KeyWord{0x47E0, false}));
    EXPECT_EQ(bios::keyWordFor(KeyPress{0x47, false, 0}, true), (bios::KeyWord{0x4737, false}));
    EXPECT_FALSE(bios::keyWordFor(KeyPress{0x1D, false, 0}));
    // Comparing addresses catches duplicates: if two rows shared make code and grey flag, the
    // lookup would return the same row for both and one comparison would fail.
    for (const bios::KeyRow& row : bios::keyRows()) {
        SCOPED_TRACE(hex(row.make));
        EXPECT_EQ(bios::findKeyRow(row.make, row.grey), &row) << "one row per key";
    }
}

}  // namespace
}  // namespace pc::test
