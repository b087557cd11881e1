#pragma once
// Progress meters a job leaves on screen when it returns (stopped, finished
// without "Close When Finished...", or failed) stay there, as a window does,
// until the user presses Close. The job hands its meter over here; meters the
// user has closed are released at the next hand-over, and the command that
// runs such jobs releases the rest when it is destroyed (at shut-down).

#include <memory>

namespace quarnel {

class ProgressMeterCore;

// Keeps the meter while it is loaded; a meter already unloaded is dropped.
void KeepMeterOpen(std::shared_ptr<ProgressMeterCore> meter);
// Drops the meters the user has closed.
void ReleaseClosedMeters();
// Drops every kept meter, which unloads those still on screen.
void ReleaseAllMeters();
// How many are kept (tests).
size_t KeptMeterCount();

}  // namespace quarnel
