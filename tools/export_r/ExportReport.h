#pragma once
// The rich-text report of a complete export. Every name, label, value and
// path is escaped for rich text, so a brace or a backslash in a layer's
// name shows as itself.

#include <string>
#include <vector>

#include "platform/os/DateTime.h"

namespace quarnel {

struct CategoryRecord;
struct ExportRequest;

class ExportReport {
 public:
  ExportReport(const ExportRequest& request, std::vector<std::string> attributeFieldNames);
  // The fields section: column k came from raster k, then from feature row
  // k - rasters.
  void SetColumns(const std::vector<std::string>& columns);
  // The output-tables section, one entry per category whose table was made.
  void AddTable(const CategoryRecord& record);
  // The multi-band raster of the aligned layers the run wrote (its path).
  void SetCombinedRaster(const std::string& path) { combined_ = path; }
  std::string Text(const os::DateTime& began, const os::DateTime& completed) const;

 private:
  const ExportRequest& request_;
  std::vector<std::string> fieldNames_;
  std::string fields_;
  std::string tables_;
  bool anyTable_ = false;
  std::string combined_;
};

}  // namespace quarnel
