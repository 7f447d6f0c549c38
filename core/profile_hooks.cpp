/*
 * Defines the shared hook table, which starts with null pointers and owns_clock false.
 */
#include "core/profile_hooks.h"

ProfileHooks profile_hooks = {};
