// The handle functions of DOS: create, open, close, read, write, seek, duplicate and the
// file's date and time. Handles index the current PSP's job file table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/dos/dos_result.h"
#include "pc/dos/dos_time.h"
#include "pc/dos/file_table.h"
#include "pc/machine.h"

namespace pc::dos {

enum class CreateMode { Truncate, New };  // 3Ch, 5Bh

// `modeOf`: the handle whose host mode an owner file created with bit 14 takes (BX).
Result<uint16_t> createFile(Machine& m, std::string_view path, uint16_t attributes, CreateMode how,
                            uint16_t modeOf = 0);
// 5Ah: a new file with a unique name in directory `dir` ("" or ending in '\'); the name is
// returned in `name`.
Result<uint16_t> createUniqueFile(Machine& m, std::string_view dir, uint16_t attributes, std::string& name);
Result<uint16_t> openFile(Machine& m, std::string_view path, uint8_t mode);
Error closeHandle(Machine& m, uint16_t handle);
Result<uint16_t> readHandle(Machine& m, uint16_t handle, Far buffer, uint16_t count);
// count 0 truncates or extends the file at the current position.
Result<uint16_t> writeHandle(Machine& m, uint16_t handle, Far data, uint16_t count);
Result<uint32_t> seekHandle(Machine& m, uint16_t handle, uint8_t origin, uint32_t offset);
Result<uint16_t> duplicateHandle(Machine& m, uint16_t handle);
Error forceDuplicate(Machine& m, uint16_t handle, uint16_t target);
Result<DosStamp> handleStamp(Machine& m, uint16_t handle);
Error setHandleStamp(Machine& m, uint16_t handle, DosStamp stamp);

// The open file behind a handle of the current process (nullptr: invalid handle).
OpenFile* openFileOf(Machine& m, uint16_t handle);
// Puts `f` into the system file table and a free handle of the current process.
Result<uint16_t> installHandle(Machine& m, OpenFile f);

}  // namespace pc::dos
