// Two button presses reported one after the other become one press of both buttons.
#include "pc/host/press_pairing.h"

#include <gtest/gtest.h>

namespace pc::host {
namespace {

using namespace std::chrono_literals;

// Row and column default to 3 and 4, so the reports in the table share one cell and differ only in
// their buttons.
HostInput mouse(uint8_t buttons, int row = 3, int col = 4) {
    HostInput in;
    in.kind = HostInput::Kind::Mouse;
    in.mouse = MouseEvent{Row(row), Col(col), buttons};
    return in;
}

TEST(PressPairingTest, ALonePressWaitsBrieflyForTheOtherButton) {
    const HostInput left = mouse(button::Left), right = mouse(button::Right),
                    both = mouse(button::Left | button::Right);
    // A mouse report with no button down serves as the release.
    const HostInput none = mouse(0), key{};
    struct Case {
        const char* name;
        // Buttons down before `front` arrived. A press counts as new only against this mask:
        // `both` with Left held is the second press itself and is given at once, not paired again.
        uint8_t held;
        const HostInput* front;
        // Null while nothing has arrived behind `front`. Only then does the table expect a wait: a
        // lone left press still waits at 20ms and is given at 80ms, so the limit lies between the
        // two.
        const HostInput* next;
        std::chrono::milliseconds waited;
        Pairing expected;
    };
    const Case cases[] = {
        {"left, then right: one press of both", 0, &left, &both, 0ms, Pairing::Merge},
        {"right, then left: one press of both", 0, &right, &both, 10ms, Pairing::Merge},
        {"left alone, nothing yet", 0, &left, nullptr, 20ms, Pairing::Wait},
        {"left alone, the moment over", 0, &left, nullptr, 80ms, Pairing::Give},
        {"left, then its release", 0, &left, &none, 0ms, Pairing::Give},
        {"left, then a key", 0, &left, &key, 0ms, Pairing::Give},
        {"the second press itself", button::Left, &both, nullptr, 0ms, Pairing::Give},
        {"a release", button::Left, &none, nullptr, 0ms, Pairing::Give},
        {"a press with a button already held", button::Middle, &left, nullptr, 0ms, Pairing::Give},
        {"a key", 0, &key, nullptr, 0ms, Pairing::Give},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pairPress(c.held, *c.front, c.next, c.waited), c.expected);
    }
}

}  // namespace
}  // namespace pc::host
