#pragma once
// The NUM_THREADS of a deflated GeoTIFF about to be created.
//
// GDAL keeps one compression pool for the whole process, and starts its
// threads as blocks come: a block handed to the pool while every thread it
// holds is busy and it holds fewer than it was ever asked for (the largest
// NUM_THREADS of any GeoTIFF created) starts a thread for itself. When the
// system refuses that thread the block is lost: GDAL does not notice, and
// its writer waits for the block forever, spinning in the pool's WaitEvent.
// The threads it started stay until the process ends. NUM_THREADS=1 does
// not use the pool at all.
//
// So the pool is asked for threads only when all of them fit beside what
// the save itself starts while GDAL compresses: the evaluation's workers
// (os::DefaultWorkerCount at most), the block writer and the histogram
// copy; the threads GDAL already started count against the room as if they
// were new ones.

#include <cstdint>

namespace host {

// The worker count when no task limit is near; under one, the room left
// beyond the save's own threads, and never less than what the pool was
// asked for before; 1 (the writer compresses) when that room holds fewer.
int32_t GdalCompressionThreads();

}  // namespace host
