// The project's source directory, from which the benchmarks find the shared
// cartridges. It is returned from a file of its own, out of line, and from a
// buffer of a fixed size, so that neither the benchmarks' code nor their
// constant data change with the length of the checkout's path: built inline,
// the path's string would take as many bytes of code as the path is long,
// and every function linked after it, the core's included, would lie at
// other addresses in each checkout (the same for the core's tables after a
// string of the path's own length). Placement alone moves the timings by
// several per cent, which would then differ between two checkouts of one
// commit.
#include <climits>

#include "bench/shared_cartridges.h"

const char* source_directory() {
    static constexpr char directory[PATH_MAX] = QUILLFROG_SOURCE_DIR;
    return directory;
}
