#pragma once
// The facility's standard dialogs as Qt dialogs: message boxes, the file and
// printer dialogs, the host's browse dialog and the error report.

#include <QStringList>
#include <string>

#include "platform/forms/Driver.h"

namespace screen {

int ShowMessageBox(const forms::MessageBoxRequest& request);
forms::FileDialogAnswer ShowFileDialog(const forms::FileDialogRequest& request);
forms::PrinterAnswer ShowPrinterDialog(const forms::PrinterRequest& request);
forms::BrowseAnswer ShowBrowseDialog(const forms::BrowseRequest& request);
void ShowErrorReportDialog(const std::string& text, bool modal);

// "Rasters|*.tif;*.img|All|*.*" as Qt's name filters ("Rasters (*.tif *.img)").
QStringList NameFilters(const std::string& filter);

}  // namespace screen
