#pragma once
// How an export shows its progress and learns of a Stop: the two-pass
// progress of the one-bar meter, with the export's own cancel check.

#include "tools/export_r/ZudaVivadFunctions.h"
#include "ui/progress/PassProgress.h"

namespace quarnel {

using ExportStopped = PassStopped;

class ExportProgress : public PassProgress {
 public:
  ExportProgress(const ToolContext& context, int32_t stepCount)
      : PassProgress(context, stepCount, "Pass 2 of 2:  Extracting Cell Values...", &CS_BailOutOfProgress) {}
};

}  // namespace quarnel
