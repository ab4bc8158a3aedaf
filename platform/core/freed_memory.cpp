/*
 * On glibc, hands free heap pages back; elsewhere does nothing.
 */
#include "platform/core/freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace gridhawk {

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace gridhawk
