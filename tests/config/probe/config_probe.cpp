// Prints a few configuration values as the executable holds them, so a test can patch the
// file and see the difference.
#include <cstdio>

#include "config/blocks.h"
#include "config/key_table.h"

int main() {
    const config::ConfigRecord& c = config::configRecord();
    const config::ColorRecord& colors = config::colorRecord();
    config::KeyMatcher matcher;
    const auto f1 = matcher.feed(config::keyTable(config::BlockId::EditorKeys), config::KeyWord::extended(0x3B),
                                 config::key_option::FoldControl);
    const std::string_view prompt = c.HotKeyPrompt.view();
    std::printf("TabSize=%u EditorText=%02X F1=%u Prompt=%.*s\n", unsigned(c.TabSize),
                unsigned(colors.Editor[config::PairText].color), unsigned(f1.command), int(prompt.size()),
                prompt.data());
    return 0;
}
