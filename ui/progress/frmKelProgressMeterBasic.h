#pragma once
// The one-bar progress meter of the export for R and the land-facet
// classification. Each job owns its meter: created at its first use
// (forms::MakeForm) and dropped at the end, which unloads the window.

#include <cstdint>
#include <string>

#include "ui/progress/ProgressMeterCore.h"

namespace quarnel {

class frmKelProgressMeterBasic : public ProgressMeterCore {
 public:
  frmKelProgressMeterBasic();

  // Step theRecordNumber of ProgRecCount, with the estimate shown from the
  // first redrawing call on.
  void Est_Time_Left(int32_t theRecordNumber, const std::string& theCurrentDescription,
                     const std::string& strRecNumHeader);

  float LastPercent() const { return theLastPercent_; }

 protected:
  void Form_Load() override;

 private:
  float theLastPercent_ = 0;
};

}  // namespace quarnel
