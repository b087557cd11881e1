#pragma once
// How the statistics and Mahalanobis wizard commands end a finished wizard:
// the computation under a new progress meter, then its report in the
// "Analysis Report:" viewer.

#include <functional>
#include <string>

namespace quarnel {

class clsExtension;

// How the viewer takes the report.
enum class ReportText { Rich, Plain };

// Puts a new meter in the extension, runs `compute`, takes the meter out of
// the extension again and shows the report modally. A meter the computation
// leaves on the screen stays there after the viewer closes, until the user
// presses its Close (KeepMeterOpen). Errors go on to the caller with the
// meter still in the extension.
void ComputeAndShowReport(clsExtension& extension, const std::function<std::string()>& compute, ReportText text);

}  // namespace quarnel
