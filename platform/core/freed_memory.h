#pragma once

#include "platform/core/export.h"

namespace gridhawk {

// Gives heap pages that are free back to the system. The C library's allocator keeps freed pages
// inside its heaps; over hours of small allocations of changing sizes (a race at 360 records a
// second) they add up to resident memory nobody uses. Does nothing where the allocator returns
// such pages by itself.
GRIDHAWK_PLATFORM_EXPORT void releaseFreedMemory();

}  // namespace gridhawk
