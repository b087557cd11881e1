/*
 * Hands free heap memory back under glibc; elsewhere does nothing.
 */
#include "platform/os/FreedMemory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace os {

void ReturnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace os
