// Keys pasted on the host land in the editor as the text they are: a pasted line end adds no
// indent and pasted characters get no word wrap; typed keys keep both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/edwin.h"
#include "shell_fixture.h"

namespace shell::test {
namespace {

struct PasteCase {
    const char* what;
    bool pasted;
    std::string keys;
    std::vector<std::string> lines;
};

class PasteTest : public ShellTest, public ::testing::WithParamInterface<PasteCase> {
protected:
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        for (const editor::EdLine* l = sh->edwin->text().first; l; l = l->next) v.emplace_back(l->view());
        return v;
    }
};

TEST_P(PasteTest, ATextLandsAsItWasCopiedWhenPasted) {
    const PasteCase& c = GetParam();
    createWindows();
    m.script().call([pasted = c.pasted](pc::Machine& pc) { pc.setPasting(pasted); });
    type(c.keys);
    m.script().call([](pc::Machine& pc) { pc.setPasting(false); });
    std::vector<std::string> got;
    then([&] { got = lines(); });
    press(keys::alt('X'));
    type("n");
    popUp();
    EXPECT_EQ(got, c.lines) << c.what;
}

const std::string kLong = "ab " + std::string(100, 'x');

INSTANTIATE_TEST_SUITE_P(
    Keys, PasteTest,
    ::testing::Values(
        PasteCase{"typed", false, "    a\r        b\r    c", {"    a", "            b", "                c"}},
        PasteCase{"pasted", true, "    a\r        b\r    c", {"    a", "        b", "    c"}},
        PasteCase{"long_line_pasted", true, kLong, {kLong}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace shell::test
