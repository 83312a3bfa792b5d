// Environment blocks: "NAME=value" strings, an empty string, then (DOS 3+) a word count
// and the program's full path.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"

namespace pc::dos {

constexpr size_t kMaxEnvironment = 32768;

// The strings of the environment at `env`; nullopt when there is no proper end within
// 32 KB (EXEC then fails with error 0Ah).
std::optional<std::vector<std::string>> environmentStrings(const Machine& m, Segment env);
// The program path DOS 3+ keeps after the strings; empty when there is none.
std::string environmentProgramPath(const Machine& m, Segment env);
// The bytes of a block with these strings and, from DOS 3.0 on, the program path.
std::vector<uint8_t> environmentBlock(const Machine& m, const std::vector<std::string>& strings,
                                      std::string_view programPath);

// A host PATH ("/usr/bin:/bin") in DOS form ("C:\USR\BIN;C:\BIN"); directories no drive
// reaches are left out.
std::string dosPathList(Machine& m, std::string_view hostPath);
// The DOS form of a host directory; nullopt when no drive reaches it.
std::optional<std::string> dosDirectoryOf(Machine& m, std::string_view hostDir);
// The environment of the command interpreter: COMSPEC, PROMPT, PATH, TEMP, and HOME (the
// host's home directory) when a drive reaches it.
std::vector<std::string> masterEnvironment(Machine& m);

}  // namespace pc::dos
