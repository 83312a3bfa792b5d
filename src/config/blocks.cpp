// The one translation unit that holds the shipped blocks. Each identification string is
// built into its block's initialiser at compile time, so its characters exist once in the
// linked image: nothing else may spell one out as a literal (search with block(id).ident).
#include "config/blocks.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "config/shipped_tables.h"

namespace config {

namespace {

// M counts the literal's closing NUL, so the text is M - 1 characters long: "mvcal keys" gives M =
// 11, a length byte of 10 and ten characters. Being consteval, it leaves only the finished bytes
// in the block. The length is held in one byte, so a string must stay within 255 characters.
template <size_t M>
consteval Ident<M - 1> ident(const char (&s)[M]) {
    Ident<M - 1> id{};
    id.length = uint8_t(M - 1);
    // Stops one short of M, which keeps the NUL out of the text.
    for (size_t i = 0; i + 1 < M; ++i) id.text[i] = s[i];
    return id;
}

// The table is positional: a pair's place in the list is its index, so inserting or reordering a
// row shifts every later colour. The text and frame entries written here are placeholders,
// replaced by the arguments below.
consteval ColorSet colorSet(AttrPair text, AttrPair frame) {
    ColorSet s{{
        {0x1E, 0x0F}, {0x1C, 0x07}, {0x13, 0x07}, {0x3F, 0x70}, {0x08, 0x70}, {0x4F, 0x70}, {0x30, 0x07}, {0x30, 0x07},
        {0x30, 0x07}, {0x31, 0x0F}, {0x31, 0x0F}, {0x17, 0x07}, {0x13, 0x07}, {0x13, 0x0F}, {0x30, 0x70}, {0x3E, 0x70},
        {0x5F, 0x70}, {0x31, 0x0F}, {0x31, 0x0F}, {0x31, 0x0F}, {0x3E, 0x70}, {0x17, 0x07}, {0x1F, 0x0F}, {0x1F, 0x0F},
        {0x3F, 0x70}, {0x1F, 0x0F}, {0x1F, 0x0F}, {0x1B, 0x70}, {0x1E, 0x09}, {0x5F, 0x70}, {0x4F, 0x70},
    }};
    s[PairText] = text;
    s[PairFrame] = frame;
    return s;
}

consteval ColorRecord shippedColors() {
    constexpr AttrPair kDialogText{0x70, 0x0F}, kDialogFrame{0x70, 0x07};
    return ColorRecord{
        .Editor = colorSet({0x1E, 0x0F}, {0x13, 0x07}),
        .Menu = colorSet({0x1E, 0x70}, {0x1E, 0x70}),
        .Help = colorSet(kDialogText, kDialogFrame),
        .Directory = colorSet(kDialogText, kDialogFrame),
        .StatusLine = {0x30, 0x07},
        .CalcNormal = {0x1E, 0x07},
        .CalcSubheads = {0x1F, 0x0F},
        .CalcHighlight = {0x1F, 0x0F},
        .QuickRefDim = {0x17, 0x07},
        .QuickRefHighlight = {0x1F, 0x0F},
        .Reserved = colorSet(kDialogText, kDialogFrame),
    };
}

// The hot key and its prompt are separate fields with nothing deriving one from the other, so
// change them together. The swap names fill their 12 characters exactly, and the prompt its 7.
consteval ConfigRecord shippedConfig() {
    return ConfigRecord{
        .HotKey = 0x080F,
        .HotKeyPrompt = pc::CountedString<7>("Alt+Tab"),
        .SwapPath = pc::CountedString<64>("C:\\"),
        .SwapName1 = pc::CountedString<12>("MORSWAP1.$$$"),
        .SwapName2 = pc::CountedString<12>("MORSWAP2.$$$"),
        .UseEms = 1,
        .ShowSwapMessage = 1,
        .UseMouse = 1,
        .ColorChoice = uint8_t(ColorChoice::Auto),
        .AutoIndent = 1,
        .WordWrap = 1,
        .DeleteJoinsLines = 0,
        .IndentStartsPara = 0,
        .MakeBackups = 1,
        .SmartTabs = 1,
        .WrapAtColumn1 = 0,
        .TabSize = 8,
        .DefaultExtension = pc::CountedString<4>("*"),
        .DefaultFileSpec = pc::CountedString<64>("*"),
        .PrinterPort = 1,
    };
}

}  // namespace

namespace detail {

// Writable initialised data: the bytes of the executable file, never folded into code.
[[gnu::used]] constinit BlockImage gShippedBlocks{
    ident("MORVA 2.0 Config Data"),
    shippedConfig(),
    ident("MorUI Config Data"),
    shippedColors(),
    ident("mvcal keys"),
    shipped::calendarKeys(),
    ident("mvcalc keys"),
    shipped::calculatorKeys(),
    ident("mvbiged key array"),
    shipped::editorKeys(),
    ident("mvqkref keys"),
    shipped::quickRefKeys(),
    ident("mvpick keys"),
    shipped::pickKeys(),
    ident("mvmenu key array"),
    shipped::menuKeys(),
    ident("mvhelp key array"),
    shipped::helpKeys(),
    ident("mvedit keys 1.0"),
    shipped::entryKeys(),
};

// Every read goes through this pointer: the compiler cannot know what it points at, so the
// blocks are read from the loaded image at run time.
[[gnu::used]] BlockImage* volatile gShippedAddress = &gShippedBlocks;

}  // namespace detail

namespace {

// Loads the volatile pointer on each call. Naming the object directly would let the compiler fold
// the shipped values into callers, and bytes patched into the executable would then go unnoticed.
const BlockImage& shippedBlocks() { return *detail::gShippedAddress; }

// Both spans view the image itself, so the result is valid only as long as that image. The
// identification span takes in the length byte, so a search for it matches length and text
// together.
template <class Id, class Data>
BlockInfo info(BlockId id, const Id& ident, const Data& data, uint16_t area, bool installable) {
    return BlockInfo{id, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&ident), sizeof(Id)),
                     std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&data), sizeof(Data)), area,
                     installable};
}

// The entries must stand in the order of BlockId's values, because block() and blockIn() use the
// id as the index. An area of 0 marks a block that holds no key table.
std::array<BlockInfo, kBlockCount> infosOf(const BlockImage& s) {
    return {
        info(BlockId::Config, s.configId, s.config, 0, true),
        info(BlockId::Colors, s.colorsId, s.colors, 0, true),
        info(BlockId::CalendarKeys, s.calendarId, s.calendar, 140, true),
        info(BlockId::CalculatorKeys, s.calculatorId, s.calculator, 160, true),
        info(BlockId::EditorKeys, s.editorId, s.editor, 500, true),
        info(BlockId::QuickRefKeys, s.quickRefId, s.quickRef, 160, true),
        info(BlockId::PickKeys, s.pickId, s.pick, 160, false),
        info(BlockId::MenuKeys, s.menuId, s.menu, 110, false),
        info(BlockId::HelpKeys, s.helpId, s.help, 210, false),
        info(BlockId::EntryKeys, s.entryId, s.entry, 180, false),
    };
}

}  // namespace

std::span<const BlockInfo> blocks() {
    // The block addresses never change; only the bytes behind them are read afresh.
    static const std::array<BlockInfo, kBlockCount> infos = infosOf(shippedBlocks());
    return infos;
}

// The id is not range-checked; it must be one of the listed blocks.
const BlockInfo& block(BlockId id) { return blocks()[size_t(id)]; }

const BlockImage& builtInBlocks() { return shippedBlocks(); }

// Returned by value because the array it is picked from is a temporary; its spans still point into
// `image`, which must outlive them.
BlockInfo blockIn(const BlockImage& image, BlockId id) { return infosOf(image)[size_t(id)]; }

const ConfigRecord& configRecord() { return shippedBlocks().config; }

const ColorRecord& colorRecord() { return shippedBlocks().colors; }

// Meant for ids with a nonzero area; the view reads the live bytes, not a copy.
KeyTableView keyTable(BlockId id) {
    const BlockInfo& b = block(id);
    return KeyTableView(b.data, b.area);
}

// Takes a candidate only if all identification strings sit at the same distances from it as in
// this program's own image. On false, `out` is left untouched.
bool findBlocks(std::span<const uint8_t> data, BlockImage& out) {
    const BlockImage& own = shippedBlocks();
    const std::span<const uint8_t> first = block(BlockId::Config).ident;
    for (auto it = data.begin(); (it = std::search(it, data.end(), first.begin(), first.end())) != data.end(); ++it) {
        // Later matches would have even fewer bytes after them, so the search can end here.
        if (size_t(data.end() - it) < sizeof(BlockImage)) return false;
        const uint8_t* at = &*it;
        auto identAt = [&](const BlockInfo& b) {
            // Subtracting is valid because block()'s spans point into the same object as `own`.
            const size_t offset = size_t(b.ident.data() - reinterpret_cast<const uint8_t*>(&own));
            return std::equal(b.ident.begin(), b.ident.end(), at + offset);
        };
        if (std::all_of(blocks().begin(), blocks().end(), identAt)) {
            // Copied bytewise, since the match may start at any alignment.
            std::memcpy(&out, at, sizeof out);
            return true;
        }
    }
    return false;
}

// Counts every occurrence but gives the offset of the first: with "mvcal keys" found at 100, its
// 11 bytes put the data at 111. A count of 0 means not found, and dataOffset then says nothing.
// The block's length is not compared with the file's end; that is left to the caller.
BlockLocation locate(std::span<const uint8_t> file, BlockId id) {
    const std::span<const uint8_t> needle = block(id).ident;
    BlockLocation loc;
    auto it = file.begin();
    while ((it = std::search(it, file.end(), needle.begin(), needle.end())) != file.end()) {
        if (loc.count++ == 0) loc.dataOffset = size_t(it - file.begin()) + needle.size();
        ++it;
    }
    return loc;
}

}  // namespace config
