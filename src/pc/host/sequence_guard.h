// What terminal input may reach the key library. libtermkey 0.22 indexes its key tables with
// the whole command of a control sequence, private marker and intermediate bytes included, so
// a few pasted bytes such as ESC [ & Z, ESC [ SP A or ESC [ ? A read far outside them (and
// crash). No key a terminal sends has that shape, so such sequences are kept from it whole;
// and since a stray byte 9Bh would start one as well, only well-formed UTF-8 goes on (other
// bytes become U+FFFD, which the PC refuses with a beep, as before).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pc::host {

class SequenceGuard {
public:
    // A key sequence the terminal's terminfo entry names (rxvt's ESC [ 7 $ for Shift+Home):
    // the library matches these before it parses control sequences, so they pass whole.
    void addKnownKey(std::string_view bytes);

    // Appends to `out` what may go to the library now. A sequence that is not complete yet
    // is held back (holding()); one of a shape the library mistakes is dropped whole.
    void take(std::string_view in, std::string& out);
    // The wait for the rest of a held sequence is over: it goes on as it stands, for the
    // library to take forced (ESC [ then the characters typed after it).
    void release(std::string& out);
    bool holding() const { return state_ != State::Text || raw_ > 0; }

private:
    enum class State { Text, Escape, Csi, Ss3, Utf8 };
    void step(uint8_t b, std::string& out);
    void csiByte(uint8_t b, std::string& out);
    void utf8Byte(uint8_t b, std::string& out);
    bool known(std::string_view seq) const;
    void reset() { state_ = State::Text, held_.clear(), prefix_ = 0, need_ = 0; }

    State state_ = State::Text;
    std::string held_;                  // the sequence held back: ESC prefixes, then ESC [ or ESC O and the body
    size_t prefix_ = 0;                 // leading ESCs of held_ before the one the sequence starts with
    int need_ = 0;                      // Utf8: continuation bytes still to come
    uint8_t low_ = 0x80, high_ = 0xBF;  // Utf8: the range of the next continuation byte
    int raw_ = 0;                       // bytes of an X10 mouse report still to pass as they are
    std::vector<std::string> known_;
};

}  // namespace pc::host
