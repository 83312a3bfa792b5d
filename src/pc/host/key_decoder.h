// Host terminal input to PC input: key sequences (decoded by libtermkey, behind a guard
// that keeps from it the sequences it mistakes) become keystrokes with their make code,
// grey-key flag and modifiers; SGR mouse reports become button states at text cells.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <termkey.h>

#include "pc/host/sequence_guard.h"
#include "pc/keys.h"

namespace pc::host {

struct HostInput {
    // Refused: a character the PC cannot type (no CP437 glyph); the PC beeps.
    // PasteStart/PasteEnd: the terminal's bracketed-paste markers (taken out by the live host).
    enum class Kind { Key, AltNumpad, Mouse, Refused, PasteStart, PasteEnd };
    Kind kind = Kind::Key;
    // Kind::Refused: it came with other input at once, as a paste does (the PC counts it), and
    // is not the first such character of that input (no second beep).
    bool pasted = false, quiet = false;
    KeyPress key;      // Kind::Key
    uint8_t code = 0;  // Kind::AltNumpad: a CP437 character typed as Alt + keypad digits
    MouseEvent mouse;  // Kind::Mouse: buttons held after the event
};

class KeyDecoder {
public:
    // `term` names the terminal type for its key sequences (null: "xterm").
    explicit KeyDecoder(const char* term);
    ~KeyDecoder();
    KeyDecoder(const KeyDecoder&) = delete;
    KeyDecoder& operator=(const KeyDecoder&) = delete;

    // Takes any amount of input; what the decoder's own buffer cannot hold yet waits here
    // and goes in as next() makes room.
    void push(std::string_view bytes);
    // The next complete input. With `force`, a sequence still waiting for more bytes (a lone
    // Esc) is taken as it stands.
    bool next(HostInput& out, bool force = false);
    // Whether bytes wait for the rest of a sequence, and how long to wait for it (ms).
    bool pending() const;
    int waitMs() const;

    // Input a single decoded terminal key stands for; nullopt for keys the PC has not.
    std::optional<HostInput> translate(const TermKeyKey& k);

    // Keys the library gave that name nothing it knows (it read outside its own tables);
    // they were dropped. Stays 0 while the guard keeps every such sequence from it.
    uint64_t strayKeys() const { return strayKeys_; }

private:
    void refill();
    static const char* terminfoHook(const char* name, const char* value, void* self);

    TermKey* tk_;
    SequenceGuard guard_;
    std::string guarded_;  // scratch: what the guard let through
    std::string raw_;      // input not yet in the decoder's buffer, from rawStart_ on
    size_t rawStart_ = 0;
    uint8_t buttons_ = 0;
    uint64_t strayKeys_ = 0;
};

}  // namespace pc::host
