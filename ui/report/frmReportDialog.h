#pragma once
// The report viewer every command shows its report in: a rich-text box with
// buttons that copy the report to the clipboard, print it with one-inch
// margins and close the viewer.
//
//   auto viewer = forms::MakeForm<frmReportDialog>();
//   viewer->SetReport(report);  // plain text shows as plain text
//   viewer->Show(forms::vbModal);

#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/Buttons.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TextControls.h"
#include "ui/AnchorObjectList.h"

namespace quarnel {

class frmReportDialog : public forms::Form {
 public:
  frmReportDialog();

  // The report into txtReport: rich text as rich text, but past the box's
  // reader limit as its plain text (its RTF source would help no one); any
  // other text as it stands.
  void SetReport(const std::string& report);

  // Prints the box's content with the four margins (twips from the paper's
  // edges) to the current printer. Every page takes at least one line, so a
  // page that would print nothing cannot hold the print loop.
  void PrintRTF(forms::RichTextBox& RTF, int32_t LeftMarginWidth, int32_t TopMarginHeight, int32_t RightMarginWidth,
                int32_t BottomMarginHeight);
  // The printable width and height inside the margins of the current paper.
  void WYSIWYG_RTF(forms::RichTextBox& RTF, int32_t LeftMarginWidth, int32_t RightMarginWidth, int32_t TopMarginWidth,
                   int32_t BottomMarginWidth, int32_t& PrintableWidth, int32_t& PrintableHeight);

  forms::CommandButton cmdOK;
  forms::CommandButton cmdPrint;
  forms::CommandButton cmdCopy;
  forms::RichTextBox txtReport;
  forms::TextBox txtBackground;
  forms::CommonDialog CommonDialog1;
  forms::Image imgCornerBars;

 protected:
  void Form_Load() override;
  void Form_Resize() override;
  void Form_Unload(int& cancel) override;

 private:
  void cmdOK_Click();
  void cmdCopy_Click();
  void cmdPrint_Click();

  std::unique_ptr<AnchorObjectList> anchors_;
};

}  // namespace quarnel
