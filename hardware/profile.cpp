/*
 * Holds the selected hardware model and switches the machine to it by installing or removing the
 * full profile's hooks, and converts between models and their names.
 */
#include "hardware/profile.h"

#include "hardware/machine.h"

namespace {
HardwareProfile current = HardwareProfile::design;
}

void select_hardware_profile(HardwareProfile profile) {
    current = profile;
    if (profile == HardwareProfile::full)
        install_full_hardware();
    else
        remove_full_hardware();
}

HardwareProfile hardware_profile() { return current; }

const char* hardware_profile_name(HardwareProfile profile) {
    return profile == HardwareProfile::full ? "full" : "design";
}

std::optional<HardwareProfile> parse_hardware_profile(std::string_view name) {
    if (name == "design") return HardwareProfile::design;
    if (name == "full") return HardwareProfile::full;
    // Names match exactly, case included; an unknown one selects nothing.
    return std::nullopt;
}
