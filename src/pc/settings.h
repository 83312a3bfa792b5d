// The PC's own settings, read from VPC_ environment variables (documented in the README).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct DriveMapping {
    std::string hostDir;  // empty: drive does not exist
    int diskClass = -1;   // diskette class 0-4 for A:/B: style drives, -1 fixed disk
};

// The display adapter the PC has: decides the text modes, 43/50 rows and the EGA/VGA calls.
enum class VideoAdapter : uint8_t { Vga, Ega, Cga, Mda };

// A VPC_ESCAPE value: "ctrl-X", "ctrl+X" or "^X" for X one of A-Z [ \ ] ^ _ (case
// ignored) gives that control character, "off" gives 0 (no escape key); nullopt otherwise.
std::optional<uint8_t> parseEscapeKey(std::string_view value);

// Every VPC_ variable the PC reads, in the order it reads them (VPC_LPT1-3, VPC_A-Z one by one).
std::vector<std::string> settingVariables();

struct Settings {
    std::string shell;                         // VPC_SHELL, else $SHELL, else /bin/sh
    unsigned emsKb = 4096;                     // VPC_EMS, 0 = no EMS driver
    bool mouse = true;                         // VPC_MOUSE=on|off
    unsigned mouseStateSize = 128;             // VPC_MOUSE_STATE bytes (0 = cannot save)
    std::array<std::string, 3> lpt;            // VPC_LPT1..3: file path or |command
    std::array<DriveMapping, 26> drives;       // VPC_A..VPC_Z: host dir[,class]
    uint8_t dosMajor = 5, dosMinor = 0;        // VPC_DOS=5.0|3.30|3.0|2.11 ...
    int rows = 25;                             // VPC_ROWS=25|43|50
    VideoAdapter adapter = VideoAdapter::Vga;  // VPC_VIDEO=vga|ega|cga|mda
    bool netwareLogin = false;                 // VPC_NETWARE=on: function E3h reports a login
    std::string session;                       // VPC_SESSION: socket of the enclosing session
    std::string hostPath;                      // the host's PATH, given to DOS in DOS form
    std::string home;                          // the host's HOME, given to DOS as HOME in DOS form
    uint8_t escapeKey = 0x1D;                  // VPC_ESCAPE=ctrl-]|^X|off: the PC escape key

    // Reads every VPC_ variable through `getenv` (tests pass their own). On a value it
    // cannot use, returns nullopt and sets `error` to a message naming variable and value.
    static std::optional<Settings> fromEnvironment(std::string& error,
                                                   const std::function<const char*(const char*)>& getenv);
    static std::optional<Settings> fromEnvironment(std::string& error);
};

}  // namespace pc
