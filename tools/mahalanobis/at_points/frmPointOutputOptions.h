#pragma once
// Step 3 of the distances-at-points wizard, " Output Options [Step 3 of
// 3]:": the squared distances go to a new table linked by an ID field of
// the point layer, to an existing numeric field, or to a new field. OK
// stores a PointOutputResult in frmMahalOutputOptions and the choice in
// frmMahalOutputChoice.

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Lists.h"
#include "platform/forms/TextControls.h"
#include "tools/mahalanobis/shared/WizardRecords.h"
#include "tools/mahalanobis/shared/WizardStep.h"

namespace host {
class Application;
class FeatureLayer;
class Field;
class MapDocument;
}  // namespace host

namespace quarnel {

class frmPointOutputOptions : public WizardStep {
 public:
  frmPointOutputOptions();

  // Set once per run, right after the dialog is made: selects the option
  // last confirmed and proposes the new table.
  void ArcApplication(const ToolContext& context);
  // The point layer being evaluated (null: none yet). A new or another
  // layer rebuilds the field lists.
  void PointFeatureLayer(const std::shared_ptr<host::FeatureLayer>& layer);
  void CheckEnabled();

  // The new table's target as the table box and the browse left it.
  const TableSaveOptions& TableTarget() const { return table_; }

  forms::Label lblPointName;
  forms::Image imgBack;
  forms::OptionButton optNewTable;
  forms::Label lblIDField;
  forms::ComboBox cbxIDFields;
  forms::Label lblTableLocation;
  forms::TextBox txtNewTable;
  forms::CommandButton cmdNewTable;
  forms::OptionButton optAddToExisting;
  forms::Label lblExistingFields;
  forms::ComboBox cbxExistingFields;
  forms::OptionButton optNewField;
  forms::Label lblNewFieldName;
  forms::TextBox txtFieldName;
  forms::CommandButton cmdNote;
  forms::CommandButton cmdBack;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::Image imgCornerBars;

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(int& cancel) override;

 private:
  void Activate();
  void RebuildFieldLists();
  void cmdNote_Click();
  void cmdOK_Click();

  std::shared_ptr<host::Application> HostApplication;
  std::shared_ptr<host::MapDocument> MapDocument;
  std::shared_ptr<host::FeatureLayer> PointLayer;
  bool LayerChanged = false;
  std::vector<std::shared_ptr<host::Field>> ValueFields;
  std::vector<std::shared_ptr<host::Field>> IdFields;
  TableSaveOptions table_;
};

}  // namespace quarnel
