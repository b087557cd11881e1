#pragma once
// What both table-saving dialogs share: the folder their defaults fall back
// to, browsing for one table's location, and storing one table's choice in
// the extension.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/mahalanobis/shared/WizardRecords.h"

namespace forms {
class TextBox;
}
namespace host {
class Application;
}

namespace quarnel {

class clsExtension;

// The folder of the map document; the working folder while it was never saved.
std::string TableDocumentFolder(const std::shared_ptr<host::Application>& application);

// The host's save dialog for one table, started from the path box's text
// (made unique for a dBASE table) and refusing a location no table can go
// into. On confirmation the location is stored in `state` and shown in the
// box (whose change handler then takes the text apart); true then.
bool BrowseForTableLocation(TableSaveOptions& state, forms::TextBox& path, const std::string& title,
                            int64_t ownerWindow);

// The save flag, then the options, of table k (0 Means, 1 Covariance,
// 2 Inverse Covariance, 3 Correlation, 4 Spearman).
void StoreTableChoice(clsExtension& extension, size_t k, bool save, std::shared_ptr<TableSaveOptions> options);

}  // namespace quarnel
