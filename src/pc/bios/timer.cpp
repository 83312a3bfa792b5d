// INT 08h (IRQ0): the tick count at 0040:006C; INT 1Ah: the tick count and the real-time
// clock (the host clock plus whatever offset programs set).
#include "pc/bios/timer.h"

#include <algorithm>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/bios/bios_internal.h"
#include "pc/bios/service_table.h"

namespace pc::bios {

namespace {
constexpr Far kMotorCount{0x40, kBiosDataSeg};   // diskette motor turn-off count
constexpr Far kMotorStatus{0x3F, kBiosDataSeg};  // bits 3-0: motor running per drive

// Broken-down local time of the real-time clock, as UTC fields of a shifted epoch.
std::time_t localEpoch(std::time_t t) {
    // The local fields are read back as if they were UTC, so the result is shifted by the zone's
    // offset: at UTC+2, t = 0 becomes 7200. Only gmtime_r turns such a value back into the right
    // local fields.
    std::tm local{};
    localtime_r(&t, &local);
    return timegm(&local);
}
}  // namespace

void advanceTick(Machine& m) {
    BiosData& d = bda(m);
    // The last count of a day is 1800AFh; the next tick restarts it at 0. Comparing with >= also
    // wraps a larger count that a program stored through setTicksFn, which takes any 32-bit value.
    if (++d.ticks >= kTicksPerDay) {
        d.ticks = 0;
        d.midnight = 1;
    }
}

void timerInterrupt(Machine& m, Regs&) {
    advanceTick(m);
    uint8_t motor = m.mem().read8(kMotorCount);
    // A count of 0 stays 0, so an idle motor never wraps to 255. The step from 1 to 0 clears the
    // four motor bits and keeps the upper half of the status byte.
    if (motor && --motor == 0) m.mem().write8(kMotorStatus, m.mem().read8(kMotorStatus) & 0xF0);
    m.mem().write8(kMotorCount, motor);
    Regs r;
    // Hooks of INT 1Ch run after the count has advanced and get registers of their own, not those
    // of the interrupted program. The end-of-interrupt command goes out only once they have
    // returned.
    m.interrupt(0x1C, r);
    m.out(0x20, 0x20);
}

std::tm rtcNow(Machine& m) {
    Bios& b = m.component<Bios>();
    std::time_t t = std::time_t(localEpoch(b.now()) + b.rtcOffset);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

void setRtc(Machine& m, const std::tm& wanted) {
    Bios& b = m.component<Bios>();
    // timegm normalises the fields it is given, so it works on a copy. Only a difference in
    // seconds is kept: host 10:00:00 and wanted 12:30:00 store 9000, and the clock runs on with
    // the host's.
    std::tm copy = wanted;
    b.rtcOffset = (long long)timegm(&copy) - (long long)localEpoch(b.now());
}

uint8_t toBcd(int v) { return uint8_t(((v / 10) % 10) << 4 | (v % 10)); }
std::optional<int> fromBcd(uint8_t b) {
    if ((b & 0x0F) > 9 || (b >> 4) > 9) return std::nullopt;
    return (b >> 4) * 10 + (b & 0x0F);
}

namespace {
void readTicksFn(Machine& m, Regs& r) {
    BiosData& d = bda(m);
    r.c = uint16_t(d.ticks >> 16);
    r.d = uint16_t(d.ticks);
    r.a.setL(d.midnight);
    // Reading clears the flag, so midnight is reported to one caller only.
    d.midnight = 0;
}

void setTicksFn(Machine& m, Regs& r) {
    BiosData& d = bda(m);
    d.ticks = (uint32_t(r.cx()) << 16) | r.dx();
    d.midnight = 0;
}

void readTimeFn(Machine& m, Regs& r) {
    std::tm t = rtcNow(m);
    r.c = uint16_t(toBcd(t.tm_hour) << 8 | toBcd(t.tm_min));
    r.d = uint16_t(toBcd(t.tm_sec) << 8);
    r.setCf(false);
}

void setTimeFn(Machine& m, Regs& r) {
    auto h = fromBcd(r.ch()), mi = fromBcd(r.cl()), s = fromBcd(r.dh());
    // Every field is checked before the clock is touched, so a bad digit such as 5Ah or an hour of
    // 24 leaves the offset as it was.
    if (!h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return r.setCf(true);
    std::tm t = rtcNow(m);
    t.tm_hour = *h;
    t.tm_min = *mi;
    t.tm_sec = *s;
    setRtc(m, t);
    r.setCf(false);
}

void readDateFn(Machine& m, Regs& r) {
    std::tm t = rtcNow(m);
    int year = t.tm_year + 1900;
    r.c = uint16_t(toBcd(year / 100) << 8 | toBcd(year % 100));
    r.d = uint16_t(toBcd(t.tm_mon + 1) << 8 | toBcd(t.tm_mday));
    r.setCf(false);
}

void setDateFn(Machine& m, Regs& r) {
    auto c = fromBcd(r.ch()), y = fromBcd(r.cl()), mo = fromBcd(r.dh()), da = fromBcd(r.dl());
    if (!c || !y || !mo || !da || *mo < 1 || *mo > 12 || *da < 1 || *da > 31) return r.setCf(true);
    std::tm t = rtcNow(m);
    t.tm_year = *c * 100 + *y - 1900;
    t.tm_mon = *mo - 1;
    t.tm_mday = *da;
    setRtc(m, t);
    r.setCf(false);
}

// Rests are few: one per resident program that hooks the timer.
constexpr size_t kMaxTickRests = 16;

void tickRestFn(Machine& m, Regs& r) {
    auto& rests = m.component<Bios>().tickRests;
    Far entry(r.bx(), r.es);
    // Dropping the old record first serves withdrawal and also lets a hook declare again without a
    // duplicate, even when all 16 places are taken.
    std::erase_if(rests, [&](const Bios::TickRest& t) { return t.entry == entry; });
    r.setCf(false);
    if (r.al() == kTickRestWithdraw) return;
    if (r.al() != kTickRestDeclare || rests.size() >= kMaxTickRests) return r.setCf(true);
    rests.push_back({entry, Far(r.dx(), r.cx()), Far(r.si, r.ds)});
}

// Follows one chain from `vector` down to `end`: true when a hook on it needs ticks.
bool chainWantsTicks(Machine& m, Far at, Far end) {
    const auto& rests = m.component<Bios>().tickRests;
    for (size_t hops = 0; at != end; ++hops) {
        auto rest = std::find_if(rests.begin(), rests.end(), [&](const Bios::TickRest& t) { return t.entry == at; });
        // A chain without loops meets each record at most once, so with two records a third hop
        // means a loop. That counts as wanting ticks, which ends the walk.
        if (rest == rests.end() || hops >= rests.size() || m.mem().read16(rest->need) != 0) return true;
        at = rest->next;
    }
    return false;
}

constexpr ServiceTable kInt1a = [] {
    ServiceTable t;
    t.set(0x00, readTicksFn);
    t.set(0x01, setTicksFn);
    t.set(0x02, readTimeFn);
    t.set(0x03, setTimeFn);
    t.set(0x04, readDateFn);
    t.set(0x05, setDateFn);
    t.set(kTickRestFunction, tickRestFn);
    return t;
}();

void timeService(Machine& m, Regs& r) { kInt1a.dispatch(m, r, r.ah()); }
}  // namespace

bool ticksWanted(Machine& m) {
    return chainWantsTicks(m, m.vector(0x08), rom::int08) || chainWantsTicks(m, m.vector(0x1C), rom::iret);
}

void installTimer(Machine& m) {
    // The order of this list fixes the handler numbers 0 and 1 in the entries below.
    uint16_t program = m.code().define("BIOS timer", {timerInterrupt, timeService});
    m.writeEntry(rom::int08, CodeRef{program, 0}, Segment());
    m.setVector(0x08, rom::int08);
    m.writeEntry(rom::int1a, CodeRef{program, 1}, Segment());
    m.setVector(0x1A, rom::int1a);
    m.setVector(0x1C, rom::iret);
    // The start-up tick count comes from the real-time clock, as at power-on.
    std::tm t = rtcNow(m);
    double seconds = t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec;
    auto ticks = uint32_t(seconds * kTicksPerSecond);
    // The count must stay below a full day, as advanceTick keeps it. 23:59:59 gives 1573024, under
    // the limit of 1573040.
    bda(m).ticks = ticks < kTicksPerDay ? ticks : kTicksPerDay - 1;
    bda(m).midnight = 0;
}

}  // namespace pc::bios
