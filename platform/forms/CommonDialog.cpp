/*
 * Runs the file and printer dialogs by putting the control's properties into a request, letting
 * the current driver answer it and storing a confirmed answer. Confirmed sits between answer and
 * storage and turns a cancelled dialog into a quiet return or an error. All dialogs and
 * PrintRichText share the one PrinterDevice behind Printer(), so an output path set by ShowPrinter
 * holds for later prints.
 */
#include "platform/forms/CommonDialog.h"

#include <cstdio>

#include "platform/forms/Driver.h"
#include "platform/os/Clock.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"

namespace forms {
namespace {

[[noreturn]] void Cancelled() {
  throw os::Error(os::err::CancelSelected, "Quarnel.Platform.CommonDialog",
                  os::StandardDescription(os::err::CancelSelected));
}

}  // namespace

std::string CommonDialog::Filter() { return S().Filter; }
void CommonDialog::SetFilter(const std::string& v) { S().Filter = v; }
int CommonDialog::FilterIndex() { return S().FilterIndex; }
void CommonDialog::SetFilterIndex(int v) { S().FilterIndex = v; }
std::string CommonDialog::FileName() { return S().FileName; }
void CommonDialog::SetFileName(const std::string& v) { S().FileName = v; }
std::string CommonDialog::FileTitle() { return S().FileTitle; }
std::string CommonDialog::InitDir() { return S().InitDir; }
void CommonDialog::SetInitDir(const std::string& v) { S().InitDir = v; }
std::string CommonDialog::DialogTitle() { return S().DialogTitle; }
void CommonDialog::SetDialogTitle(const std::string& v) { S().DialogTitle = v; }
std::string CommonDialog::DefaultExt() { return S().DefaultExt; }
void CommonDialog::SetDefaultExt(const std::string& v) { S().DefaultExt = v; }
int32_t CommonDialog::Flags() { return S().Flags; }
void CommonDialog::SetFlags(int32_t v) { S().Flags = v; }
bool CommonDialog::CancelError() { return S().CancelError; }
void CommonDialog::SetCancelError(bool v) { S().CancelError = v; }
bool CommonDialog::PrinterDefault() { return S().PrinterDefault; }
void CommonDialog::SetPrinterDefault(bool v) { S().PrinterDefault = v; }
int CommonDialog::Copies() { return S().Copies; }
void CommonDialog::SetCopies(int v) { S().Copies = v; }

// Callers must ask this before they store anything: on a cancel it either returns false or throws,
// and in both cases the old file name stays.
bool CommonDialog::Confirmed(bool confirmed) {
  if (!confirmed && state_.CancelError) Cancelled();
  return confirmed;
}

void CommonDialog::ShowFileDialog(FileDialogKind kind) {
  CommonDialogState& s = S();
  FileDialogRequest r{kind, s.DialogTitle, s.Filter, s.FilterIndex, s.FileName, s.InitDir, s.DefaultExt, s.Flags};
  // The request carries a copy of the settings as they are at this moment.
  const FileDialogAnswer a = CurrentDriver().AnswerFileDialog(r);
  if (!Confirmed(a.confirmed)) return;
  state_.FileName = a.path;
  state_.FileTitle = os::PathName(a.path);
}

void CommonDialog::ShowOpen() { ShowFileDialog(FileDialogKind::Open); }

void CommonDialog::ShowSave() { ShowFileDialog(FileDialogKind::Save); }

void CommonDialog::ShowPrinter() {
  CommonDialogState& s = S();
  const PrinterAnswer a = CurrentDriver().AnswerPrinter(PrinterRequest{s.Copies, s.Flags, Printer().OutputPath()});
  if (!Confirmed(a.confirmed)) return;
  // The chosen path outlives this dialog only with PrinterDefault set, and an empty answer keeps
  // the path the printer already has.
  if (state_.PrinterDefault && !a.outputPath.empty()) Printer().SetOutputPath(a.outputPath);
}

std::string PrinterDevice::OutputPath() const {
  // An explicitly set path wins. Without one the name is built anew from the clock on each call,
  // so two calls in different seconds give different paths.
  if (!outputPath_.empty()) return outputPath_;
  const os::DateTime n = os::Now();
  char stamp[32];
  // Eight digits, a dash and six digits make 15 characters, well within the buffer.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", n.year, n.month, n.day, n.hour, n.minute, n.second);
  return os::TempFolder() + "quarnel-report-" + stamp + ".pdf";
}

PrinterDevice& Printer() {
  static PrinterDevice p;
  return p;
}

std::string PrintRichText(const RichDocument& doc, int32_t leftTwips, int32_t topTwips, int32_t rightTwips,
                          int32_t bottomTwips) {
  os::PrintSettings settings;
  // Asked once and kept in settings, so that the record, the print, the error text and the
  // returned path all name the same file.
  settings.outputPath = Printer().OutputPath();
  settings.leftMarginTwips = leftTwips;
  settings.topMarginTwips = topTwips;
  settings.rightMarginTwips = rightTwips;
  settings.bottomMarginTwips = bottomTwips;
  // Recorded before printing, so a print that fails is on record too.
  CurrentDriver().Recorded("print " + settings.outputPath);
  if (!os::PrintToPdf(ToTextDocument(doc), settings))
    throw os::Error(os::err::WriteFailed, "Quarnel.Platform.Printer", "Cannot print to '" + settings.outputPath + "'");
  return settings.outputPath;
}

}  // namespace forms
