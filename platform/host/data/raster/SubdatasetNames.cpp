/*
 * Splits a GDAL subdataset name into the text before its file, the file, and the text after it,
 * and lists the subdatasets a raster offers. A split counts when its file part is a regular file
 * on disk, so the same name can parse or fail depending on the folder given. The parts joined
 * again, with the quotes if there were any, give back the name, and this lets another file be put
 * in its place.
 */
#include "platform/host/data/raster/SubdatasetNames.h"

#include <gdal.h>

#include <cctype>

#include "platform/host/data/GdalSupport.h"
#include "platform/os/Files.h"

namespace host {

namespace {

bool IsPrefix(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

std::string InFolder(const std::string& file, const std::string& folder) {
  // An absolute file ignores the folder.
  if (folder.empty() || (!file.empty() && file[0] == '/')) return file;
  return folder.back() == '/' ? folder + file : folder + "/" + file;
}

bool IsFile(const std::string& file, const std::string& folder) {
  return !file.empty() && os::IsRegularFile(InFolder(file, folder));
}

}  // namespace

std::string SubdatasetName::WithFile(const std::string& f) const {
  return before + (quoted ? "\"" + f + "\"" : f) + after;
}

std::optional<SubdatasetName> ParseSubdatasetName(const std::string& name, const std::string& folder) {
  const size_t colon = name.find(':');
  if (colon == std::string::npos || !IsPrefix(name.substr(0, colon))) return std::nullopt;
  // DRIVER:"file":rest
  const size_t open = name.find('"');
  if (open != std::string::npos) {
    const size_t close = name.find('"', open + 1);
    // A quote at index 0 would have failed the prefix test above, so open - 1 is a valid index.
    if (close == std::string::npos || name[open - 1] != ':') return std::nullopt;
    SubdatasetName parts{name.substr(0, open), name.substr(open + 1, close - open - 1), name.substr(close + 1), true};
    if (!IsFile(parts.file, folder)) return std::nullopt;
    return parts;
  }
  // DRIVER:file:rest or DRIVER:index:file: the first run of parts that is
  // a file.
  std::vector<size_t> cuts;
  for (size_t i = 0; i < name.size(); ++i)
    if (name[i] == ':') cuts.push_back(i);
  cuts.push_back(name.size());
  // Earliest start first, then the shortest run, so a file whose own path has a ':' is still
  // found. GTIFF_DIR:2:file.tif has cuts 9, 11 and 20: "2" and "2:file.tif" are tried, then
  // "file.tif" matches, with "GTIFF_DIR:2:" before it and nothing after.
  for (size_t a = 0; a + 1 < cuts.size(); ++a)
    for (size_t b = a + 1; b < cuts.size(); ++b) {
      const std::string file = name.substr(cuts[a] + 1, cuts[b] - cuts[a] - 1);
      if (IsFile(file, folder)) return SubdatasetName{name.substr(0, cuts[a] + 1), file, name.substr(cuts[b]), false};
    }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> SubdatasetsOf(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> list;
  EnsureGdal();
  CplCapture quiet;
  GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) return list;
  char** items = GDALGetMetadata(ds, "SUBDATASETS");
  for (int k = 1;; ++k) {
    const std::string key = "SUBDATASET_" + std::to_string(k) + "_";
    const char* name = CSLFetchNameValue(items, (key + "NAME").c_str());
    // Numbers start at 1, and the first missing NAME ends the list.
    if (!name) break;
    const char* desc = CSLFetchNameValue(items, (key + "DESC").c_str());
    // The strings belong to the dataset, so they are copied before it is closed.
    list.emplace_back(name, desc ? desc : "");
  }
  GDALClose(ds);
  return list;
}

}  // namespace host
