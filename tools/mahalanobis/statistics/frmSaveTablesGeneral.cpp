#include "tools/mahalanobis/statistics/frmSaveTablesGeneral.h"

#include "common/ErrorHandling.h"
#include "platform/host/app/Application.h"
#include "shell/clsExtension.h"
#include "ui/CornerGrip.h"
#include "ui/DialogSupport.h"

namespace quarnel {

namespace {

constexpr const char* kSaveTablesGeneralSource = "general_tools\\Mahalanobis\\Code\\frmSaveTablesGeneral";

}  // namespace

frmSaveTablesGeneral::frmSaveTablesGeneral()
    : TableSaveStep("frmSaveTablesGeneral", kSaveTablesGeneralSource),
      chkSpearman(this, "chkSpearman"),
      txtSpearman(this, "txtSpearman"),
      cmdSpearman(this, "cmdSpearman"),
      cmdBack(this, "cmdBack"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      imgBack(this, "imgBack"),
      imgCornerBars(this, "imgCornerBars") {
  auto& f = Design();
  f.Caption = " Save Statistical Data Options [Step 3 of 3]:";
  f.Width = 6120;
  f.Height = 4890;
  Place(imgBack, 60, 60, 5880, 3630, 30);
  imgBack.Design().BorderStyle = 1;
  DesignTableRows({120, 700, {180, 0, 5640, 255}, {180, 285, 5160, 315}, {5400, 270, 420, 345}},
                  {{&chkSpearman, &txtSpearman, &cmdSpearman}});
  DesignButton(cmdBack, 660, 3870, 1215, 375, "<-- Back", 15);
  DesignButton(cmdCancel, 1980, 3870, 1215, 375, "Cancel", 16);
  cmdCancel.Design().Cancel = true;  // Escape presses it
  DesignButton(cmdManual, 3300, 3870, 1215, 375, "Manual", 17);
  DesignButton(cmdOK, 4620, 3870, 1215, 375, "OK", 18);
  cmdOK.Design().Default = true;
  DesignCornerGrip(imgCornerBars, 5790, 4140);

  cmdBack.Click = [this] { Guard("cmdBack_Click", [this] { GoBackTo(2); }); };
  cmdCancel.Click = [this] { Guard("cmdCancel_Click", [this] { CancelWizard(); }); };
  cmdManual.Click = [this] { Guard("cmdManual_Click", [] { OpenUserManual(); }); };
  cmdOK.Click = [this] { cmdOK_Click(); };
}

void frmSaveTablesGeneral::Form_Load() {
  Guard("Form_Load", [this] {
    PlaceStep();
    RegisterAnchors({{&chkMeans, 2, 2},       {&chkCov, 2, 2},      {&chkInvCov, 2, 2},      {&chkCorrelation, 2, 2},
                     {&chkSpearman, 2, 2},    {&txtMeans, 3, 2},    {&txtCov, 3, 2},         {&txtInvCov, 3, 2},
                     {&txtCorrelation, 3, 2}, {&txtSpearman, 3, 2}, {&imgBack, 3, 2},        {&cmdMeans, 5, 2},
                     {&cmdCov, 5, 2},         {&cmdInvCov, 5, 2},   {&cmdCorrelation, 5, 2}, {&cmdSpearman, 5, 2},
                     {&cmdBack, 5, 5},        {&cmdCancel, 5, 5},   {&cmdManual, 5, 5},      {&cmdOK, 5, 5},
                     {&imgCornerBars, 5, 5}});
  });
}

void frmSaveTablesGeneral::Form_Activate() {
  Guard("Form_Activate", [this] { Extension().SetShouldContinue(false); });
}

void frmSaveTablesGeneral::Form_Unload(int& /*cancel*/) {
  MapDocument.reset();
  HostApplication.reset();
  ReleaseStep();
}

void frmSaveTablesGeneral::ArcApplication(const ToolContext& context) {
  Guard("ArcApplication", [&] {
    KeepContext(context);
    HostApplication = context.Application;
    MapDocument = context.Document;
    ProposeTables(context, FallbackNames::OfRememberedKind);
  });
}

void frmSaveTablesGeneral::cmdOK_Click() {
  Guard("cmdOK_Click", [this] {
    if (!StoreCheckedTables()) return;
    Extension().SetInputStep(4);
    Extension().SetShouldContinue(true);
    forms::Unload(*this);
  });
}

}  // namespace quarnel
