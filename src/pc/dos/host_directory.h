// The DOS view of host directories: which host entries DOS may see, their 8.3 names or
// aliases, and the rule that nothing outside a drive's root is ever reached.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pc/dos/dos_names.h"

namespace pc::dos {

// What a host path is for DOS. Symlinks count as what they lead to when that lies inside the
// drive's root; one that leads out, and sockets, pipes and device nodes, are Refused.
enum class EntryKind { Missing, File, Directory, Refused };
EntryKind classify(const std::string& hostPath, const std::string& realRoot);

// True when `realPath` (already resolved) is `realRoot` or lies below it.
bool insideRoot(const std::string& realPath, const std::string& realRoot);
std::string joinHost(const std::string& dir, std::string_view name);

// Aliases handed out, per host directory: while the PC runs, an alias once listed keeps
// naming the same host entry (or nothing), whatever names appear beside it later.
class AliasMemory {
public:
    using Names = std::unordered_map<std::string, std::string>;  // host name -> alias
    const Names* of(const std::string& dir) const;
    void remember(const std::string& dir, const std::string& host, const std::string& alias);

private:
    std::unordered_map<std::string, Names> dirs_;
};

struct DosEntry {
    std::string host;  // host name in the directory
    std::string dos;   // upper-case 8.3 name or alias
    FcbName fcb;
    bool directory = false;
    bool refused = false;  // named (lookups answer "access denied") but never listed
};

// The entries of a host directory in a stable order (host names sorted bytewise), refused ones
// included so that naming them gives the right error. Host names that fit 8.3 keep them (the
// first of names equal ignoring case wins); the rest keep the alias `aliases` remembers, or
// get the lowest NAME~n.EXT alias not otherwise taken. nullopt when it cannot be read.
std::optional<std::vector<DosEntry>> readDosDirectory(const std::string& hostDir, const std::string& realRoot,
                                                      AliasMemory& aliases);

// Finds the entry a DOS name component (CP437) names in `entries`: its 8.3 name or alias,
// else a host name equal to it ignoring the case of ASCII letters.
const DosEntry* findDosEntry(const std::vector<DosEntry>& entries, std::string_view component);

}  // namespace pc::dos
