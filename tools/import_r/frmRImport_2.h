#pragma once
// Step 2 of the import wizard, " Classify Land Facets, Step 2 of 4:": loads
// and tests the four R result files, one Load button each, checks them
// against each other on Next and leaves them in frmImportStep2Return.

#include <array>
#include <memory>
#include <string>

#include "platform/forms/Buttons.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Containers.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TextControls.h"
#include "tools/import_r/ImportStepDialog.h"
#include "tools/import_r/RResultFile.h"
#include "tools/import_r/StatsFileRecord.h"

namespace quarnel {

class frmRImport_2 : public ImportStepDialog {
 public:
  frmRImport_2();

  // Sets the step up, restoring the files a Next or Back stored earlier.
  void ArcApplication(const ToolContext& context);

  // The file of that kind as the dialog holds it, and whether it is loaded
  // (complete and past every test). A record may exist while not loaded.
  const std::shared_ptr<StatsFileRecord>& Record(RFileKind kind) const { return Slot(kind).record; }
  bool Loaded(RFileKind kind) const { return Slot(kind).loaded; }

  forms::TextBox txtInstructions;
  forms::Image imgBack;
  forms::Image Image1;
  forms::CommandButton cmdCentroids;
  forms::CommandButton cmdClearCentroids;
  forms::Image imgGreen1, imgRed1;
  forms::RichTextBox rtbCentroids;
  forms::CommandButton cmdParams;
  forms::CommandButton cmdClearParams;
  forms::Image imgGreen3, imgRed3;
  forms::RichTextBox rtbParams;
  forms::CommandButton cmdBinWidth;
  forms::CommandButton cmdClearBinWidth;
  forms::Image imgGreen2, imgRed2;
  forms::RichTextBox rtbBinWidth;
  forms::CommandButton cmdEvalPoints;
  forms::CommandButton cmdClearEvalPoints;
  forms::Image imgGreen4, imgRed4;
  forms::RichTextBox rtbEvalPoints;
  forms::CommandButton cmdBack;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::Image imgCornerBars;
  forms::CommonDialog cdlg;

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;

 private:
  // One file of the fixed order: its record, flag and controls.
  struct FileSlot {
    RFileKind kind;
    const char* loadProcedure;
    const char* clearProcedure;
    const char* dialogTitle;
    const char* notLoadedText;
    forms::RichTextBox* box;
    forms::CommandButton* clearButton;
    forms::Image* green;
    forms::Image* red;
    std::shared_ptr<StatsFileRecord> record;
    bool loaded = false;
  };
  const FileSlot& Slot(RFileKind kind) const { return files_[static_cast<size_t>(kind)]; }
  FileSlot& Slot(RFileKind kind) { return files_[static_cast<size_t>(kind)]; }

  void LoadFile(FileSlot& file);  // the reader behind each Load button
  void ClearFile(FileSlot& file);
  void CheckEnable();
  bool AllLoaded() const;
  void cmdOK_Click();
  void cmdBack_Click();
  void cmdCancel_Click();

  std::array<FileSlot, 4> files_;
};

// The cross-file check of Next: the names of the four files, in the fixed
// order. True when they agree in number; names tells whether they also agree
// name by name (letter case ignored).
struct VariableCheck {
  bool countsAgree = true;
  bool namesAgree = true;
  std::string report;  // the four files' names, as the messages list them
};
VariableCheck CheckVariables(const std::array<const std::vector<std::string>*, 4>& names);
// The text of the "Incompatible Data:" message for a check that failed.
std::string IncompatibleDataMessage(const VariableCheck& check);

}  // namespace quarnel
