// The editor's 32-bit option set.
#pragma once
#include <cstdint>

namespace editor::opt {

constexpr uint32_t InsertMode = 0x00000001;
constexpr uint32_t AutoIndent = 0x00000002;
constexpr uint32_t ReadOnly = 0x00000004;
constexpr uint32_t WordWrap = 0x00000008;
constexpr uint32_t DeleteJoins = 0x00000010;
constexpr uint32_t Modified = 0x00000020;
constexpr uint32_t IndentStartsPara = 0x00000040;
constexpr uint32_t ScrollArrowPage = 0x00000080;
constexpr uint32_t DetabOnLoad = 0x00000100;
constexpr uint32_t EntabOnSave = 0x00000200;
constexpr uint32_t ShowControls = 0x00000400;
constexpr uint32_t MakeBackup = 0x00000800;
constexpr uint32_t Reformatting = 0x00001000;  // set while Reformat paragraph runs; no effect
constexpr uint32_t NameChanged = 0x00002000;
constexpr uint32_t WrapToPrevLine = 0x00004000;
constexpr uint32_t KeepPartial = 0x00008000;
constexpr uint32_t StripHighBit = 0x00010000;
// A search limited to the block accepts a match only while this bit is set.
constexpr uint32_t BlockValid = 0x00080000;
constexpr uint32_t HighlightCursorLine = 0x00100000;
constexpr uint32_t Spare200000 = 0x00200000;  // internal, no effect
constexpr uint32_t OwnsText = 0x00400000;
constexpr uint32_t InProcess = 0x00800000;
constexpr uint32_t SmartTabs = 0x01000000;
// Held while one search or replace command runs and cleared before its last view update.
constexpr uint32_t Searching = 0x02000000;
// Set once a match has been placed on view and dropped as soon as the line with its replacement is
// stored.
constexpr uint32_t MatchShown = 0x10000000;
constexpr uint32_t SearchForward = 0x20000000;
constexpr uint32_t MarkersShown = 0x40000000;
constexpr uint32_t BlockShown = 0x80000000;

// Bits the set-option and clear-option operations leave alone.
constexpr uint32_t InternalMask = 0x32E83020;
// Ties the mask to the named bits, so a change to one side alone stops the build. MarkersShown and
// BlockShown are not part of it, although they too describe what is on view.
static_assert((Modified | NameChanged | BlockValid | OwnsText | InProcess | Searching | MatchShown | SearchForward |
               Reformatting | Spare200000) == InternalMask);

// The program's built-in option set before the configuration is applied.
constexpr uint32_t Initial = 0x01108D83;
// None of these bits is in InternalMask, so the mask does not keep any of these defaults from
// being changed later.
static_assert((InsertMode | AutoIndent | ScrollArrowPage | DetabOnLoad | ShowControls | MakeBackup | KeepPartial |
               HighlightCursorLine | SmartTabs) == Initial);

}  // namespace editor::opt
