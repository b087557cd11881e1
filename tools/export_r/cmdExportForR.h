#pragma once
// The menu command "Export for '&R' Analysis...": shows the export dialog,
// runs the export on the request the dialog left in the extension and shows
// the report.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdExportForR : public CommandBase {
 public:
  cmdExportForR() : CommandBase("cmdExportForR", 114) {}
  // Meters the exports left on screen go with the command (at shut-down).
  ~cmdExportForR() override;
  std::string Name() override { return "Export_To_R"; }
  std::string Caption() override { return "Export for '&R' Analysis..."; }
  std::string Message() override {
    return "Export multiple raster and polygon layer data to a dBASE or *.csv file, for analysis in R...";
  }
  void OnClick() override;
};

}  // namespace quarnel
