#pragma once

namespace forms {

// Asks the driver to pump: due timers fire and ready driver actions run,
// nested inside the running job. Returns the number of events handled.
int DoEvents();

}  // namespace forms
