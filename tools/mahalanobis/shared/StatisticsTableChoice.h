#pragma once
// The map's stand-alone tables offered as a mean vector and a covariance
// matrix by the source steps that take existing statistics, and the check of
// the chosen pair before the wizard goes on.

#include <memory>
#include <string>
#include <vector>

namespace forms {
class ListBox;
}

namespace host {
class Map;
class StandaloneTable;
}  // namespace host

namespace quarnel {

using StandaloneTables = std::vector<std::shared_ptr<host::StandaloneTable>>;

// Lists ("1]  name") the focus map's tables whose fields beside the object
// identifier are all numeric: as a mean vector those with one such field, as
// a covariance matrix those with as many rows as such fields. Neither list
// has a choice afterwards.
void FillStatisticsTableLists(const std::shared_ptr<host::Map>& map, StandaloneTables& means, forms::ListBox& meanList,
                              StandaloneTables& covariances, forms::ListBox& covarianceList);

// Shows what keeps the pair from serving together, modally in a report
// viewer, and returns true; false when the pair fits. A table object without
// its data is error 91.
bool RefuseUnfitStatisticsTables(const host::StandaloneTable& means, const host::StandaloneTable& covariance);

}  // namespace quarnel
