/*
 * Formats two plain-text reports, a directory listing and a map of memory, from structures the DOS
 * side fills in. Both return the finished text and print nothing. A listing can fail, in which
 * case the caller gets no value and a message in `error`; the memory report has no failure result
 * and notes a broken block chain in its text instead. The small helpers above them keep numbers,
 * columns and letters alike in both.
 */
#include "pc/host/pc_reports.h"

#include <cctype>
#include <cstdio>

#include "pc/dos/file_attributes.h"
#include "pc/dos/file_system.h"
#include "pc/dos/host_names.h"
#include "pc/dos/memory_map.h"
#include "pc/drivers/ems.h"

namespace pc::host {

namespace {
// 612345 -> "612,345"
std::string grouped(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: 1234567 gets one before index
        // 1 (six left) and index 4 (three left). Testing `i` first prevents a leading comma in
        // 612345.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Rounds down: 655360 bytes give 640K, 1023 bytes give 0K.
std::string kb(uint64_t bytes) { return grouped(bytes / 1024) + "K"; }

const char* kindName(dos::BlockKind k) {
    // Without a default case, a compiler can warn when a new block kind is not handled here.
    switch (k) {
    case dos::BlockKind::Free: return "free";
    case dos::BlockKind::Dos: return "system";
    case dos::BlockKind::Program: return "program";
    case dos::BlockKind::Environment: return "environment";
    case dos::BlockKind::Data: return "data";
    }
    return "?";
}

// Formats into a fixed buffer, so text beyond 199 characters is cut. The arguments go to snprintf
// unchecked: strings must be passed as c_str() and integers must match their format.
std::string line(const char* fmt, auto... args) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}
std::string upper(std::string s) {
    // The cast matters because toupper() is undefined for negative values, which a signed char
    // above 7Fh would be.
    for (char& c : s) c = char(std::toupper(uint8_t(c)));
    return s;
}

std::string attributeLetters(uint8_t a) {
    // Each letter has a fixed place, so the column lines up: read-only plus archive gives "R--A".
    std::string out = "----";
    if (a & dos::attr::ReadOnly) out[0] = 'R';
    if (a & dos::attr::Hidden) out[1] = 'H';
    if (a & dos::attr::System) out[2] = 'S';
    if (a & dos::attr::Archive) out[3] = 'A';
    return out;
}

std::string listingError(dos::Error e) {
    switch (e) {
    case dos::Error::FileNotFound: return "file not found";
    case dos::Error::PathNotFound: return "path not found";
    case dos::Error::AccessDenied: return "access denied";
    case dos::Error::NotReady: return "drive not ready";
    case dos::Error::InvalidDrive: return "invalid drive";
    default: return "DOS error " + std::to_string(int(e));
    }
}
}  // namespace

std::optional<std::string> directoryReport(Machine& m, const std::string& path, std::string& error) {
    std::string dosPath = path;
    // A leading slash marks a host path, which must first be translated to a drive of the PC.
    // Other text, including an empty path for the current directory, goes to DOS unchanged.
    if (!path.empty() && path[0] == '/') {
        auto translated = dos::dosPathOfHost(m, path);
        if (!translated) {
            error = "no drive of the PC reaches " + path;
            return std::nullopt;
        }
        dosPath = *translated;
    }
    dos::DirectoryListing l = dos::listDirectory(m, dosPath);
    if (l.error != dos::Error::None) {
        error = (dosPath.empty() ? std::string("the current directory") : dosPath) + ": " + listingError(l.error);
        return std::nullopt;
    }
    std::string out = line(" Volume in drive %c is %s\n", l.directory.empty() ? '?' : l.directory[0], l.volume.c_str());
    // DOS names are CP437; the terminal shows their characters.
    std::string where = dos::hostFormOf(l.directory);
    // A root directory already ends in a backslash and must not get a second one before the
    // pattern.
    if (where.empty() || where.back() != '\\') where += '\\';
    out += " Directory of " + where + dos::hostFormOf(l.pattern) + "\n\n";
    uint64_t bytes = 0;
    unsigned files = 0, dirs = 0;
    for (const auto& e : l.entries) {
        bool dir = e.attributes & dos::attr::Directory;
        // DOS packs the date as seven bits of years since 1980, four of month and five of day:
        // 5A21h is 45, 1, 1, so 2025-01-01.
        unsigned year = 1980u + (e.stamp.date >> 9), month = (e.stamp.date >> 5) & 15u, day = e.stamp.date & 31u;
        // The time has the hour in the top five bits and the minute in the next six: 6BC0h is
        // 13:30. The seconds in the low bits are not shown.
        unsigned hour = e.stamp.time >> 11, minute = (e.stamp.time >> 5) & 63u;
        std::string name = dos::hostFormOf(e.name);
        // The width comes from the CP437 name, one byte per character. The converted name may take
        // several bytes for one character, so a printf width would misalign it.
        name.append(e.name.size() < 12 ? 12 - e.name.size() : 0, ' ');  // padded by characters
        out += line("%s %13s  %04u-%02u-%02u %02u:%02u  %s", name.c_str(), dir ? "<DIR>" : grouped(e.size).c_str(),
                    year, month, day, hour, minute, attributeLetters(e.attributes).c_str());
        // Compared without regard to case, so a difference in case alone shows no second name. It
        // is appended outside line(), whose buffer could cut a long host name.
        if (upper(e.hostName) != upper(dos::hostFormOf(e.name))) out += "  " + e.hostName;  // behind an alias
        out += "\n";
        if (dir) {
            ++dirs;
        } else {
            ++files;
            bytes += e.size;
        }
    }
    out += line("%9u file(s) %14s bytes\n%9u dir(s)\n", files, grouped(bytes).c_str(), dirs);
    return out;
}

std::string memoryReport(Machine& m) {
    dos::MemoryMap map = dos::memoryMap(m);
    std::string out = "Memory blocks\n\n";
    out += "  Segment       Bytes  Owner     Kind\n";
    out += "  -------  ----------  --------  -----------\n";
    // The area at segment 0 is not one of the listed blocks, so its row is written by hand.
    out += line("  %04Xh    %10s  %-8s  %s\n", 0u, grouped(map.dosBytes).c_str(), "DOS",
                "system (vectors, BIOS data, kernel)");
    for (const auto& b : map.blocks) {
        std::string owner = b.kind == dos::BlockKind::Free ? "(free)" : b.ownerName;
        // An owner without a name is shown by its segment, such as 1A2Bh.
        if (owner.empty() && b.kind != dos::BlockKind::Free) owner = line("%04Xh", unsigned(b.owner));
        // Block sizes are in paragraphs of 16 bytes: 4096 of them are 65,536 bytes.
        out += line("  %04Xh    %10s  %-8s  %s\n", unsigned(b.header.value),
                    grouped(uint32_t(b.paragraphs) * 16).c_str(), owner.c_str(), kindName(b.kind));
    }
    if (!map.intact) out += "  (the chain of memory blocks is broken here)\n";
    // Derived rather than summed from the rows, so used and free add up to the total.
    uint32_t used = map.conventionalBytes - map.freeBytes;
    auto figure = [&out](const char* what, uint64_t bytes, bool inK) {
        out += line("%-22s %11s bytes", what, grouped(bytes).c_str());
        out += inK ? " (" + kb(bytes) + ")\n" : "\n";
    };
    out += "\n";
    figure("Conventional memory:", map.conventionalBytes, true);
    figure("  used:", used, false);
    figure("  free:", map.freeBytes, true);
    figure("Largest program:", map.largestFreeBytes, true);
    // find() gives null when no EMS driver is present, and the report then says so in one line.
    if (auto* ems = m.find<drivers::Ems>()) {
        unsigned total = ems->totalPages(), free = ems->freePages(), handles = ems->activeHandles();
        figure("EMS memory:", uint64_t(total) * drivers::kEmsPageSize, true);
        // The 16K here is literal text, while the byte total above uses kEmsPageSize; the two must
        // agree.
        out += line("%-22s %11u pages of 16K, %u in use, %u free; %u handle%s\n", "", total, total - free, free,
                    handles, handles == 1 ? "" : "s");
        out += line("%-22s %10Xh\n", "  page frame:", unsigned(ems->pageFrame().value));
    } else {
        out += line("%-22s %s\n", "EMS memory:", "no EMS driver");
    }
    return out;
}

}  // namespace pc::host
