/*
 * Records each beep before the terminal check, so redirected runs log it too.
 */
#include "platform/os/Beep.h"

#include <unistd.h>

#include "platform/os/CallRecorder.h"

namespace os {

void Beep() {
  RecordCall("System", "Beep", "");
  if (isatty(STDERR_FILENO)) {
    const char bel = '\a';
    (void)!write(STDERR_FILENO, &bel, 1);
  }
}

}  // namespace os
