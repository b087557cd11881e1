/*
 * Builds and runs the dialog that picks which statistics tables are saved, leaving the table rows,
 * proposals and storing to its base class TableSaveStep. ArcApplication keeps the context and
 * fills in the proposals before the dialog is shown; OK stores the choice and closes, while Cancel
 * closes without storing.
 */
#include "tools/mahalanobis/surface/frmSaveTables.h"

#include "common/ErrorHandling.h"
#include "shell/clsExtension.h"
#include "ui/CornerGrip.h"
#include "ui/DialogSupport.h"

namespace quarnel {

frmSaveTables::frmSaveTables()
    : TableSaveStep("frmSaveTables", "frmSaveTables"),
      imgBack(this, "imgBack"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      imgCornerBars(this, "imgCornerBars") {
  auto& f = Design();
  f.Caption = " Save Statistical Data Options:";
  f.Width = 6915 + 120;  // the client area as designed, within the sizable border
  f.Height = 3615 + 450;
  Place(imgBack, 0, 0, 6915, 3210, 30);
  imgBack.Design().BorderStyle = 1;
  DesignTableRows({135, 780, {165, 0, 3150, 240}, {495, 255, 5640, 330}, {6210, 240, 555, 360}});
  DesignButton(cmdCancel, 1845, 3270, 1065, 345, "Cancel", 12);
  cmdCancel.Design().Cancel = true;  // Escape presses it
  DesignButton(cmdManual, 2925, 3270, 1065, 345, "Manual", 13);
  DesignButton(cmdOK, 4005, 3270, 1065, 345, "OK", 14);
  // Enter presses OK, as Escape presses Cancel.
  cmdOK.Design().Default = true;
  DesignCornerGrip(imgCornerBars, 6690, 3390);

  cmdCancel.Click = [this] { Guard("cmdCancel_Click", [this] { forms::Unload(*this); }); };
  cmdManual.Click = [this] { Guard("cmdManual_Click", [] { OpenUserManual(); }); };
  // Not wrapped in Guard here, unlike its neighbours, because cmdOK_Click brings its own.
  cmdOK.Click = [this] { cmdOK_Click(); };
}

void frmSaveTables::Form_Load() {
  Guard("Form_Load", [this] {
    PlaceStep();
    // Within each of the four table rows the check box, text box and browse button have their own
    // codes, repeated from row to row so that the rows resize alike.
    RegisterAnchors({{&chkMeans, 2, 2},
                     {&chkCov, 2, 2},
                     {&chkInvCov, 2, 2},
                     {&chkCorrelation, 2, 2},
                     {&txtMeans, 3, 2},
                     {&txtCov, 3, 2},
                     {&txtInvCov, 3, 2},
                     {&txtCorrelation, 3, 2},
                     {&cmdMeans, 5, 2},
                     {&cmdCov, 5, 2},
                     {&cmdInvCov, 5, 2},
                     {&cmdCorrelation, 5, 2},
                     {&cmdOK, 5, 5},
                     {&cmdCancel, 5, 5},
                     {&cmdManual, 5, 5},
                     {&imgBack, 3, 2},
                     {&imgCornerBars, 5, 5}});
  });
}

// The cancel argument is left untouched, so this form does not hold up its own closing.
void frmSaveTables::Form_Unload(int& /*cancel*/) { ReleaseStep(); }

void frmSaveTables::ArcApplication(const ToolContext& context) {
  Guard("ArcApplication", [&] {
    KeepContext(context);
    // Tables that fall back to the document's folder take the dBASE names.
    ProposeTables(context, FallbackNames::Dbase);
  });
}

void frmSaveTables::cmdOK_Click() {
  Guard("cmdOK_Click", [this] {
    // When the tables are not stored the dialog stays open with the entries still in it.
    if (StoreCheckedTables()) forms::Unload(*this);
  });
}

}  // namespace quarnel
