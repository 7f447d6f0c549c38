// The records a snapshot holds, one section each. Adding a record to the
// snapshot is one row in the table of sections.cpp with its three
// procedures; an older file without the new section still loads when the
// row says how to restore the record without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "snapshot/state_io.h"

struct StateSection {
    char tag[4];                 // four ASCII characters, unique
    size_t (*length)();          // payload bytes, the same for every snapshot of a cartridge
    void (*save)(StateWriter&);  // writes exactly length() bytes
    // Null when every payload of the right length is sound; otherwise the
    // reason a payload is refused, or null for a sound one.
    const char* (*check)(StateReader);
    void (*load)(StateReader&);
    // Restores the record when a file has no such section; null for a
    // section that every file has.
    void (*absent)();
};

std::span<const StateSection> state_sections();
