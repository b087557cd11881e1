#pragma once
// What step 2 of the import wizard leaves in frmImportStep2Return: the four
// R result files in their fixed order. Next stores all four; Back stores the
// loaded ones and nothing for the others. The records are shared, not
// copied: a later load makes a new record and leaves these alone.

#include <array>
#include <memory>

#include "tools/import_r/RResultFile.h"
#include "tools/import_r/StatsFileRecord.h"

namespace quarnel {

struct ImportStep2Result {
  std::shared_ptr<StatsFileRecord> Centroids;   // [0]
  std::shared_ptr<StatsFileRecord> BinWidths;   // [1]
  std::shared_ptr<StatsFileRecord> Params;      // [2]
  std::shared_ptr<StatsFileRecord> EvalPoints;  // [3]

  const std::shared_ptr<StatsFileRecord>& File(RFileKind kind) const {
    switch (kind) {
      case RFileKind::Centroids:
        return Centroids;
      case RFileKind::BinWidths:
        return BinWidths;
      case RFileKind::Params:
        return Params;
      case RFileKind::EvalPoints:
        break;
    }
    return EvalPoints;
  }
  std::shared_ptr<StatsFileRecord>& File(RFileKind kind) {
    return const_cast<std::shared_ptr<StatsFileRecord>&>(static_cast<const ImportStep2Result&>(*this).File(kind));
  }
};

}  // namespace quarnel
