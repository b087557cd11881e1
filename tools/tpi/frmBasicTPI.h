#pragma once
// The TPI dialog " Topographic Position Index Parameters:": the DEM layer or
// band, the TPI type, the neighbourhood, the NoData option, the output
// format and path. Its OK checks the inputs, remembers the settings in the
// extension and leaves a TPIRequest in frmTPIReturn.

#include <memory>
#include <vector>

#include "common/ToolContext.h"
#include "tools/tpi/TPIRequest.h"
#include "tools/tpi/TerrainParameterDialog.h"

namespace quarnel {

class frmBasicTPI : public TerrainParameterDialog {
 public:
  frmBasicTPI();

  // Fills the dialog from the map and the remembered settings.
  void ArcApplication(const ToolContext& context);
  // The record the last accepted OK built; null before and after Cancel.
  std::shared_ptr<TPIRequest> ReturnArray() const { return Record(); }

 protected:
  void Form_Activate() override;
  std::vector<Anchor> Anchors() override;
  void FillInstructions() override;
  std::shared_ptr<TPIRequest> NewRecord() override;
  void StoreRequest(const TPIRequest& record) override;
  void ClearRequest() override;
};

}  // namespace quarnel
