#pragma once
// Outputs are written under a hidden name beside their final one and moved
// under that name only once complete, so a run that is killed or fails
// half-way leaves nothing under the output's name. What a dead process left
// is removed by the next save into the same folder.

#include <string>

namespace host {

// "<folder>/.<stem>.quarnel-partial-<pid>-<n><extension>" for the dataset
// file name `name` ("TPI.tif"); the extension stays last, so drivers that
// name companion files after it keep doing so.
std::string PartialPathFor(const std::string& folder, const std::string& name);

// Moves a finished partial dataset (with its companion files) under its
// final path through the GDAL driver. Error 20002 when the final name was
// taken meanwhile, 20004 when the move fails; the partial is removed then.
void MovePartialInto(const std::string& driverName, const std::string& partialPath, const std::string& finalPath);

// Deletes a partial dataset and its companion files; never throws.
void DiscardPartial(const std::string& driverName, const std::string& partialPath) noexcept;

// Removes the partial files and directories of processes that no longer run
// (also the staging directories of grids and the grids set aside for
// deletion); never throws.
void RemoveStalePartials(const std::string& folder) noexcept;

}  // namespace host
