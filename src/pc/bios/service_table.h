// A BIOS service's functions keyed by function number (AH, or AL/BL for sub-functions).
#pragma once
#include <array>
#include <cstdint>

#include "pc/machine.h"

namespace pc::bios {

using ServiceFn = void (*)(Machine&, Regs&);

class ServiceTable {
public:
    struct Service {
        ServiceFn fn = nullptr;
        bool readOnly = false;  // INT 10h: reports state or writes console text, does not take the screen
    };

    constexpr void set(uint8_t key, ServiceFn fn, bool readOnly = false) { table_[key] = Service{fn, readOnly}; }
    constexpr const Service* find(uint8_t key) const { return table_[key].fn ? &table_[key] : nullptr; }
    // Runs the function for `key`; false when there is none (registers left as they came).
    bool dispatch(Machine& m, Regs& r, uint8_t key) const {
        const Service* s = find(key);
        if (!s) return false;
        s->fn(m, r);
        return true;
    }

private:
    std::array<Service, 256> table_{};
};

}  // namespace pc::bios
