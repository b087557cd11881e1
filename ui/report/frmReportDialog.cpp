/*
 * Runs a modal-style report window around one rich-text box. SetReport fills the box, and the copy
 * and print handlers later read the report back from the box, so the form keeps no copy of its
 * own. The constructor lays out the controls and wires the buttons; loading places the window and
 * builds the anchor list, which unloading releases. The handlers catch exceptions themselves and
 * most pass them to HandleProcedureError under the procedure's name.
 */
#include "ui/report/frmReportDialog.h"

#include "common/ErrorHandling.h"
#include "platform/forms/RichText.h"
#include "platform/host/Error.h"
#include "platform/os/Clipboard.h"
#include "ui/CornerGrip.h"
#include "ui/DialogSupport.h"
#include "ui/report/LargeReportText.h"

namespace quarnel {

namespace {
constexpr const char* kReportDialogSource = "frmReportDialog";
constexpr int32_t kReportDialogButtonTop = 2730;
constexpr int32_t kReportDialogButtonHeight = 345;

// The box hands out generated RTF for plain text; only a report that came as
// rich text goes to the clipboard in the rich-text format too.
bool HoldsRichText(forms::RichTextBox& box, const std::string& rtf) {
  // Wrapping the box's plain text again gives the RTF that plain text alone would produce. If that
  // equals the box's RTF, the report has no formatting of its own and the answer is false.
  return forms::RichText::LooksLikeRtf(rtf) && rtf != forms::RichText::WrapPlainText(box.Text());
}
}  // namespace

frmReportDialog::frmReportDialog()
    : forms::Form("frmReportDialog"),
      cmdOK(this, "cmdOK"),
      cmdPrint(this, "cmdPrint"),
      cmdCopy(this, "cmdCopy"),
      txtReport(this, "txtReport"),
      txtBackground(this, "txtBackground"),
      CommonDialog1(this, "CommonDialog1"),
      imgCornerBars(this, "imgCornerBars") {
  auto& f = Design();
  f.Caption = " Report";
  f.BorderStyle = 2;
  f.Width = 8685 + 120;
  f.Height = 3075 + 450;
  DesignButton(cmdOK, 5194, kReportDialogButtonTop, 1395, kReportDialogButtonHeight, "&Exit", 0);
  cmdOK.Design().Default = true;
  cmdOK.Design().Cancel = true;  // Exit is the viewer's only way out: Escape takes it too
  DesignButton(cmdPrint, 2085, kReportDialogButtonTop, 1395, kReportDialogButtonHeight, "&Print", 1);
  DesignButton(cmdCopy, 3514, kReportDialogButtonTop, 1665, kReportDialogButtonHeight, "&Copy to Clipboard", 2);
  auto& r = txtReport.Design();
  DesignBox(r, 180, 120, 8430, 2475);
  r.TabIndex = 3;
  r.ScrollBars = 2;
  auto& b = txtBackground.Design();
  // Spans 30 to 8670 across and 15 to 2685 down, so it frames txtReport (180 to 8610, 120 to 2595)
  // on all sides.
  DesignBox(b, 30, 15, 8640, 2670);
  b.Locked = true;
  b.TabStop = false;
  b.TabIndex = 4;
  CommonDialog1.Design().Visible = false;
  DesignCornerGrip(imgCornerBars, 8460, 2850);

  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdCopy.Click = [this] { cmdCopy_Click(); };
  cmdPrint.Click = [this] { cmdPrint_Click(); };
}

void frmReportDialog::SetReport(const std::string& report) {
  // Both conditions must hold: plain text goes to the box whatever its size, and RTF of exactly
  // 16,777,216 bytes still goes to the reader. One byte more and it is reduced to its words.
  if (forms::RichText::LooksLikeRtf(report) && report.size() > kRichTextReaderLimit)
    txtReport.SetText(PlainTextOfRtf(report));
  else
    txtReport.SetTextRTF(report);
}

void frmReportDialog::Form_Load() {
  try {
    SetTopmost(true);
    PlaceOnScreen(*this, 1.0 / 3.0, 1.0 / 3.0);
    FitHeightToButton(*this, cmdOK);
    anchors_ = std::make_unique<AnchorObjectList>();
    anchors_->Item(txtBackground).SetAnchors(3, 3);
    anchors_->Item(txtReport).SetAnchors(3, 3);
    anchors_->Item(cmdOK).SetAnchors(0, 5);
    anchors_->Item(cmdCopy).SetAnchors(0, 5);
    anchors_->Item(cmdPrint).SetAnchors(0, 5);
    anchors_->Item(imgCornerBars).SetAnchors(5, 5);
    anchors_->SetForm(this);
  } catch (...) {
    HandleProcedureError(true, "Form_Load", kReportDialogSource);
  }
}

void frmReportDialog::Form_Resize() {
  // The anchor list re-places the controls.
}

void frmReportDialog::Form_Unload(int& cancel) {
  (void)cancel;
  // The list was given this form in Form_Load, so it is dropped here; another load builds a new
  // one.
  anchors_.reset();
}

void frmReportDialog::cmdOK_Click() {
  try {
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, "cmdOK_Click", kReportDialogSource);
  }
}

void frmReportDialog::cmdCopy_Click() {
  try {
    // Read before the clipboard is cleared, so a failure here leaves the user's old clipboard
    // contents alone.
    const std::string rtf = txtReport.TextRTF();
    os::Clipboard::Clear();
    os::Clipboard::SetText(txtReport.Text());
    if (HoldsRichText(txtReport, rtf)) os::Clipboard::SetRtf(rtf);
    cmdOK.SetFocus();
  } catch (...) {
    HandleProcedureError(true, "cmdCopy_Click", kReportDialogSource);
  }
}

void frmReportDialog::cmdPrint_Click() {
  try {
    CommonDialog1.SetPrinterDefault(true);
    // Makes Cancel raise an error, so it lands in the catch below and returns before PrintRTF is
    // reached.
    CommonDialog1.SetCancelError(true);
    CommonDialog1.ShowPrinter();
  } catch (...) {
    return;  // cancelled or failed printer dialog: nothing printed, nothing said
  }
  // 1440 twips make one inch. The call can stand outside a try because PrintRTF handles its own
  // errors.
  PrintRTF(txtReport, 1440, 1440, 1440, 1440);
  try {
    cmdOK.SetFocus();
  } catch (...) {
  }
}

void frmReportDialog::PrintRTF(forms::RichTextBox& RTF, int32_t LeftMarginWidth, int32_t TopMarginHeight,
                               int32_t RightMarginWidth, int32_t BottomMarginHeight) {
  try {
    // The PDF printer's printable area is the whole paper: no hardware offsets.
    const forms::PrinterDevice& printer = forms::Printer();
    const int32_t left = LeftMarginWidth;
    const int32_t top = TopMarginHeight;
    const int32_t right = printer.Width() - RightMarginWidth;
    const int32_t bottom = printer.Height() - BottomMarginHeight;
    // Letter paper, 12240 by 15840 twips, with one-inch margins gives right 10800 and bottom
    // 14400, which passes. Edges that merely meet are refused too. The error goes to the catch
    // below, not straight to the caller.
    if (right <= left || bottom <= top) {
      throw host::Error(host::err::InvalidArgument, "Printer", "The margins leave no room to print on the page");
    }
    // The last two arguments are margins again, not edges: 12240 - 10800 gives back 1440.
    forms::PrintRichText(RTF.Document(), left, top, printer.Width() - right, printer.Height() - bottom);
  } catch (...) {
    HandleProcedureError(true, "PrintRTF", kReportDialogSource);
  }
}

void frmReportDialog::WYSIWYG_RTF(forms::RichTextBox& RTF, int32_t LeftMarginWidth, int32_t RightMarginWidth,
                                  int32_t TopMarginWidth, int32_t BottomMarginWidth, int32_t& PrintableWidth,
                                  int32_t& PrintableHeight) {
  (void)RTF;  // the box breaks its lines for no device here
  try {
    const forms::PrinterDevice& printer = forms::Printer();
    // The margins come here as left, right, top, bottom, unlike PrintRTF's left, top, right,
    // bottom. Letter paper with one-inch margins gives 9360 by 12960; a result of zero or less is
    // the case PrintRTF refuses.
    PrintableWidth = printer.Width() - RightMarginWidth - LeftMarginWidth;
    PrintableHeight = printer.Height() - BottomMarginWidth - TopMarginWidth;
  } catch (...) {
    HandleProcedureError(true, "WYSIWYG_RTF", kReportDialogSource);
  }
}

}  // namespace quarnel
