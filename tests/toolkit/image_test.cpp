// Toolkit objects are bytes of the program image: copied out, scribbled over and copied
// back, they work as before.
#include <gtest/gtest.h>

#include <vector>

#include "config/blocks.h"
#include "toolkit/menu.h"
#include "toolkit_fixture.h"

namespace toolkit::test {
namespace {

class ImageTest : public ToolkitTest {};

// The C++ pointers to the menu and its processor stay usable because the bytes return to the same
// addresses. Whatever the toolkit needs must lie in the two saved ranges, or the menu would not
// run afterwards.
TEST_F(ImageTest, WindowsAndProcessorsSurviveAnImageSwap) {
    const config::BlockInfo& b = config::block(config::BlockId::MenuKeys);
    CommandProcessor* cp = CommandProcessor::create(m, b.data, b.area, config::key_option::FoldControl);
    ASSERT_NE(cp, nullptr);
    auto* menu = make<MenuWindow>(m);
    ASSERT_EQ(menu->createVertical(m, Rect{5, 5, 7, 20}, defaultColorSet(), wopt::Framed | wopt::Clear, cp), err::None);
    menu->addItem("Cut", 1, 1, 44);
    menu->addItem("Copy", 3, 2, 45);
    menu->addItem("Paste", 1, 3, 46);
    // Gives the menu a known background to cover, so the final comparison shows that closing it
    // put every cell back.
    paintPattern();
    auto screen = snapshot();

    // Swap out: the data segment and the heap leave memory, which is then overwritten.
    uint32_t dataBegin = uint32_t(kDataSeg) * 16;
    std::vector<uint8_t> data(sizeof(ToolkitData)), image(kHeapEnd - kHeapBegin);
    m.mem().copyOut(dataBegin, data.data(), data.size());
    m.mem().copyOut(kHeapBegin, image.data(), image.size());
    // Overwriting both ranges makes sure the menu later works from the restored bytes and not from
    // leftovers.
    m.mem().fill(dataBegin, 0xCC, data.size());
    m.mem().fill(kHeapBegin, 0xCC, image.size());
    m.mem().copyIn(dataBegin, data.data(), data.size());
    m.mem().copyIn(kHeapBegin, image.data(), image.size());

    // The command is queued on the processor, so run() finds it without a key press. The hot
    // letter of "Copy" is its third character, 'p'.
    cp->pushCommand(cmd::Char, 0x1970, 'p');  // "Copy" by its hot letter
    MenuResult r = menu->run(m);
    EXPECT_TRUE(r.chosen);
    EXPECT_EQ(r.key, 45);
    EXPECT_EQ(snapshot(), screen);
}

TEST_F(ImageTest, ItemDrawProcedureFillsFieldsOfItemTexts) {
    const config::BlockInfo& b = config::block(config::BlockId::MenuKeys);
    CommandProcessor* cp = CommandProcessor::create(m, b.data, b.area, config::key_option::FoldControl);
    auto* menu = make<MenuWindow>(m);
    ASSERT_EQ(menu->createVertical(m, Rect{5, 5, 6, 24}, defaultColorSet(), wopt::Framed | wopt::Clear, cp), err::None);
    menu->addItem("Again   [........]", 1, 1, 16);
    menu->addItem("Tab Size     [ 8]", 1, 2, 39);
    // Called for the items as they are drawn; it tells them apart by key and replaces the text in
    // place.
    menu->setItemDrawProc([](pc::Machine&, MenuWindow&, MenuItem& it) {
        if (it.key == 16) it.text.assign("Again   [needle]");
        if (it.key == 39) it.text.assign("Tab Size     [ 4]");
    });
    menu->draw(m);
    // The new text has 16 characters and the row 20, so the rest must be blank, including where
    // the longer original ended.
    EXPECT_EQ(text(5, 5, 24), "Again   [needle]    ");
    EXPECT_EQ(text(6, 5, 21), "Tab Size     [ 4]");
    EXPECT_EQ(defaultWindowOptions(m), kDefaultWindowOptions);
}

}  // namespace
}  // namespace toolkit::test
