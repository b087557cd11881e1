#pragma once
// An existing output the user agreed to replace is not deleted at once: it
// is moved aside, under a hidden name in its own folder, and deleted only
// once the run has written the new one. A run that fails or never starts
// (the dialog cancelled, the name changed) puts it back, so the user never
// ends up without the old output and without a new one.

#include <memory>
#include <string>

namespace host {
class RasterDataset;
}

namespace quarnel {

// Moves the dataset aside; false, with nothing changed, when it cannot be
// moved (read-only, held open for writing).
bool SetAsideForReplacement(const std::shared_ptr<host::RasterDataset>& existing);

// After a run: every output set aside is deleted where its replacement now
// exists and put back where it does not. Raises the first failure after
// settling all of them.
void SettleReplacedOutputs();

// Outputs that a process which no longer runs set aside in `folder`: put
// back where nothing replaced them, deleted where something did.
void RecoverSetAsideOutputs(const std::string& folder);

}  // namespace quarnel
