// The choice of hardware model, made before a cartridge starts: the default
// model, or the full-hardware profile with its clock in CPU states, per-line
// video, timers, interrupt controller, micro-DMA, watchdog and real-time
// clock. Selecting installs or removes the profile's switch points.
#pragma once

#include <optional>
#include <string_view>

enum class HardwareProfile { design, full };

void select_hardware_profile(HardwareProfile profile);
HardwareProfile hardware_profile();

// "design" and "full", the names the command line and settings use.
const char* hardware_profile_name(HardwareProfile profile);
std::optional<HardwareProfile> parse_hardware_profile(std::string_view name);
