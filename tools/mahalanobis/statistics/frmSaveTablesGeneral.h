#pragma once
// Step 3 of the statistics matrices wizard, " Save Statistical Data Options
// [Step 3 of 3]:": which of the five statistics tables to save and where.
// It proposes unique default tables in the remembered workspace, takes
// typed paths apart, browses for locations, and its OK stores the five save
// flags and TableSaveOptions and ends the wizard.

#include <memory>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/TextControls.h"
#include "tools/mahalanobis/shared/TableSaveStep.h"

namespace host {
class Application;
class MapDocument;
}  // namespace host

namespace quarnel {

class frmSaveTablesGeneral : public TableSaveStep {
 public:
  frmSaveTablesGeneral();

  // Set once per run: the default locations and the save flags' checks.
  void ArcApplication(const ToolContext& context);

  forms::CheckBox chkSpearman;
  forms::TextBox txtSpearman;
  forms::CommandButton cmdSpearman;
  forms::CommandButton cmdBack;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::Image imgBack;
  forms::Image imgCornerBars;

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(int& cancel) override;

 private:
  // OK needs at least one table checked.
  void TablesChecked(bool any) override { cmdOK.SetEnabled(any); }
  void cmdOK_Click();

  std::shared_ptr<host::MapDocument> MapDocument;
  std::shared_ptr<host::Application> HostApplication;
};

}  // namespace quarnel
