// Placeholder until the BIOS services are implemented.
#include "bios/bios.h"

void bios_call(uint32_t) {}
