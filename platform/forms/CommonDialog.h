#pragma once
// The common dialog control (file open/save, printer) and the printer, a PDF sink.

#include <cstdint>
#include <string>

#include "platform/forms/Control.h"
#include "platform/forms/RichText.h"

namespace forms {

enum class FileDialogKind;  // Driver.h

inline constexpr int32_t cdlOFNOverwritePrompt = 2;
inline constexpr int32_t cdlOFNHideReadOnly = 4;
inline constexpr int32_t cdlOFNPathMustExist = 0x800;
inline constexpr int32_t cdlOFNFileMustExist = 0x1000;

struct CommonDialogState : ControlState {
  std::string Filter;  // "description|pattern|description|pattern..."
  int FilterIndex = 1;
  std::string FileName;
  std::string FileTitle;
  std::string InitDir;
  std::string DialogTitle;
  std::string DefaultExt;
  int32_t Flags = 0;
  bool CancelError = false;
  bool PrinterDefault = true;
  int Copies = 1;
};

class CommonDialog : public ControlWith<CommonDialogState> {
 public:
  using ControlWith::ControlWith;
  const char* Kind() const override { return "CommonDialog"; }
  bool Focusable() const override { return false; }
  std::string Filter();
  void SetFilter(const std::string& v);
  int FilterIndex();
  void SetFilterIndex(int v);
  std::string FileName();
  void SetFileName(const std::string& v);
  std::string FileTitle();
  std::string InitDir();
  void SetInitDir(const std::string& v);
  std::string DialogTitle();
  void SetDialogTitle(const std::string& v);
  std::string DefaultExt();
  void SetDefaultExt(const std::string& v);
  int32_t Flags();
  void SetFlags(int32_t v);
  bool CancelError();
  void SetCancelError(bool v);
  bool PrinterDefault();
  void SetPrinterDefault(bool v);
  int Copies();
  void SetCopies(int v);

  // Confirmed: FileName = the path, FileTitle = its last component.
  // Cancelled: FileName unchanged; with CancelError error 32755.
  void ShowOpen();
  void ShowSave();
  void ShowPrinter();

 private:
  void ShowFileDialog(FileDialogKind kind);
  // False for a dialog the user cancelled; error 32755 instead with CancelError.
  bool Confirmed(bool confirmed);
};

class PrinterDevice {
 public:
  std::string DeviceName() const { return "PDF"; }
  // Default <TempFolder>quarnel-report-<yyyyMMdd-HHmmss>.pdf at the time of asking.
  std::string OutputPath() const;
  void SetOutputPath(const std::string& path) { outputPath_ = path; }
  int32_t Width() const { return 12240; }  // US Letter, twips
  int32_t Height() const { return 15840; }
  int32_t ScaleWidth() const { return 12240; }
  int32_t ScaleHeight() const { return 15840; }

 private:
  std::string outputPath_;
};

PrinterDevice& Printer();

// Prints the document to the printer's output path with the given margins
// (twips) and returns the path; error 20004 when the file cannot be written.
std::string PrintRichText(const RichDocument& doc, int32_t leftTwips = 1440, int32_t topTwips = 1440,
                          int32_t rightTwips = 1440, int32_t bottomTwips = 1440);

}  // namespace forms
