#pragma once
// The heap keeps what a pass freed (its threads' arenas hold it for their
// next allocations, and the engine asks it to keep freed tiles), so a run's
// memory stays at its largest pass's until the process ends. A pass that
// ends before another that needs much memory of other sizes gives it back.

namespace os {

// Returns the free memory of every heap arena to the system.
void ReturnFreedMemory();

}  // namespace os
