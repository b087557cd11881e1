#pragma once
// GDAL's names for the subdatasets of a file (a variable of a netCDF file,
// NETCDF:"file.nc":tas; an HDF5 array, HDF5:"file.h5"://grid/t; a page of
// a TIFF, GTIFF_DIR:2:file.tif): which file such a name reads, the name
// with that file named from a folder, and the subdatasets a file offers.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct SubdatasetName {
  std::string before;  // the text up to the file ("NETCDF:")
  std::string file;    // the file as the name gives it
  std::string after;   // the text after it (":tas")
  bool quoted = false;

  // The name with `file` in place of the name's own.
  std::string WithFile(const std::string& file) const;
};

// The parts of `name` when it is a GDAL subdataset name of an existing
// regular file: a driver prefix, then the file (in double quotes, or a run
// of its ':'-separated parts that names an existing file), then the rest.
// `folder`, when given, is where a relative file is looked for.
std::optional<SubdatasetName> ParseSubdatasetName(const std::string& name, const std::string& folder = "");

// The subdatasets GDAL lists for the raster file at `path`: each one's name
// and description, in GDAL's order; empty when it lists none.
std::vector<std::pair<std::string, std::string>> SubdatasetsOf(const std::string& path);

}  // namespace host
