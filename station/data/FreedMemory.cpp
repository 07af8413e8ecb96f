/*
 * On glibc, malloc_trim releases free heap memory; elsewhere the call does nothing.
 */
#include "data/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace oxlet {

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace oxlet
