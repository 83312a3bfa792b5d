// The file commands: loading a file into the text, saving it with a backup, printing it,
// reading a file into the text as a block and writing the block out, and the commands that
// ask for the names.
#pragma once
#include <cstdint>
#include <string_view>

#include "editor/counted.h"
#include "editor/edwin_core.h"
#include "editor/text_encoding.h"

namespace editor {

class TextReader;

struct FileCommands {
    // Carries out command `c` when it is a file or block-file command; false when it is not one.
    static bool command(EdwinCore& e, pc::Machine& m, uint8_t c);

    // The engine's load, save, print and Read new file (edwin_core.h).
    static bool load(EdwinCore& e, pc::Machine& m, std::string_view name, bool reportMissing);
    static bool save(EdwinCore& e, pc::Machine& m, std::string_view name);
    static bool print(EdwinCore& e, pc::Machine& m);
    static void readNewFile(EdwinCore& e, pc::Machine& m);
    // `name` with the drive and directory it names now (EdwinCore::setFileName).
    static Counted<79> qualified(EdwinCore& e, pc::Machine& m, std::string_view name);

private:
    // An open file line by line (TextReader, text_file.h) into the text.
    static bool loadFile(EdwinCore& e, pc::Machine& m, uint16_t handle, const Counted<79>& name, uint8_t* buffer,
                         uint32_t size);
    static bool readLines(EdwinCore& e, pc::Machine& m, TextReader& rd, const Counted<79>& name, int32_t& cutLines);
    static void readBlock(EdwinCore& e, pc::Machine& m);
    static void writeBlock(EdwinCore& e, pc::Machine& m, bool printer);
    static void saveFile(EdwinCore& e, pc::Machine& m);
    static void saveAs(EdwinCore& e, pc::Machine& m);
    static bool makeBackup(EdwinCore& e, pc::Machine& m, std::string_view name);
    // The text's encoding from what its file's bytes showed (new texts' when they show none).
    static void takeEncoding(EdwinCore& e, Evidence evidence, bool bom);
    static uint16_t writeText(EdwinCore& e, pc::Machine& m, std::string_view name, TextFormat format, bool device);
};

}  // namespace editor
