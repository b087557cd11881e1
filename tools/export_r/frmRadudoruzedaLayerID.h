#pragma once
// " Select Feature Layer and Value Field:": picks one layer (or table) of the
// map and one of its fields. The caller's FieldPickerContext says which kinds
// of layers and fields are listed; the answer goes to the extension:
// ShouldContinue and frmRadudoruzedaLayerIDReturn.

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/Lists.h"
#include "platform/forms/TextControls.h"
#include "platform/host/Variant.h"
#include "tools/export_r/ExportRequest.h"
#include "ui/AnchorObjectList.h"

namespace host {
class MapDocument;
}

namespace quarnel {

class frmRadudoruzedaLayerID : public forms::Form {
 public:
  frmRadudoruzedaLayerID();

  void ArcApplication(const FieldPickerContext& context);
  std::shared_ptr<FeatureFieldsResult> ReturnArray() const { return returnArray_; }
  void CheckEnable();

  forms::TextBox txtMessage;
  forms::Label lblLayer;
  forms::ListBox lbxLayers;
  forms::Label lblFields;
  forms::ListBox lbxFields;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::Image imgBackTop;
  forms::Image imgCornerBars;

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;

 private:
  void lbxLayers_Click();
  void lbxFields_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdManual_Click();

  FieldPickerContext context_;
  std::shared_ptr<host::MapDocument> document_;
  std::string selectedName_;
  std::vector<std::shared_ptr<os::Object>> layers_;  // behind lbxLayers, row for row
  std::vector<host::Variant> fields_;                // behind lbxFields, row for row
  std::shared_ptr<FeatureFieldsResult> returnArray_;
  std::unique_ptr<AnchorObjectList> anchors_;
};

}  // namespace quarnel
