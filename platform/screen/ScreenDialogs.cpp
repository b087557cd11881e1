#include "platform/screen/ScreenDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "platform/screen/ScreenPlacement.h"
#include "platform/screen/ScreenUnits.h"
#include "platform/screen/SidePlacement.h"

namespace screen {

namespace {

enum Result { kOK = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };

std::vector<std::pair<QMessageBox::StandardButton, int>> ButtonsOf(int code) {
  using B = QMessageBox;
  switch (code & 7) {
    case 1:
      return {{B::Ok, kOK}, {B::Cancel, kCancel}};
    case 2:
      return {{B::Abort, kAbort}, {B::Retry, kRetry}, {B::Ignore, kIgnore}};
    case 3:
      return {{B::Yes, kYes}, {B::No, kNo}, {B::Cancel, kCancel}};
    case 4:
      return {{B::Yes, kYes}, {B::No, kNo}};
    case 5:
      return {{B::Retry, kRetry}, {B::Cancel, kCancel}};
    default:
      return {{B::Ok, kOK}};
  }
}

QMessageBox::Icon IconOf(int code) {
  switch (code & 0x70) {
    case 16:
      return QMessageBox::Critical;
    case 32:
      return QMessageBox::Question;
    case 48:
      return QMessageBox::Warning;
    case 64:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// The dialog that asks: the top modal window (a window manager may not have
// made it the active one yet), else the active window.
QWidget* DialogParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

// Qt's own dialogs, not the desktop's: they look and answer the same under
// every desktop and under Xvfb, where tests drive them.
void UseQtDialog(QFileDialog& d) { d.setOption(QFileDialog::DontUseNativeDialog, true); }

// The folder of the last file or folder the user chose in any file dialog
// this session: a dialog whose caller names no existing folder starts there
// rather than in the program's working folder.
QString& LastChosenFolder() {
  static QString folder;
  return folder;
}

QString StartFolder(const std::string& asked) {
  const QString folder = Q(asked);
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  if (!LastChosenFolder().isEmpty() && QFileInfo(LastChosenFolder()).isDir()) return LastChosenFolder();
  return folder;
}

void Remember(const QFileDialog& d) {
  if (d.selectedFiles().isEmpty()) return;
  const QFileInfo chosen(d.selectedFiles().front());
  LastChosenFolder() = chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath();
}

// Runs a dialog whose whole frame lies on the screen: Qt centres it on the
// window that asks, which may stand near an edge.
int ExecWithin(QDialog& d) {
  QTimer::singleShot(0, &d, [&d] { KeepOnScreen(d); });
  return d.exec();
}

QString FilterFor(const std::string& browseFilter) {
  if (browseFilter == "RasterDatasetBrowseFilter" || browseFilter == "RasterSaveFilter")
    return QStringLiteral("Raster datasets (*.tif *.tiff *.img *.asc *.bil *.dem *.vrt *.jp2 *.jpg *.png *.adf)");
  if (browseFilter == "TableBrowseFilter") return QStringLiteral("Tables (*.dbf *.csv *.txt)");
  if (browseFilter == "FeatureClassBrowseFilter") return QStringLiteral("Feature classes (*.shp)");
  return {};
}

}  // namespace

QStringList NameFilters(const std::string& filter) {
  // Qt reads the patterns from the parentheses, so a description's own
  // "(*.txt)" gives way to the filter's real patterns.
  QStringList out;
  const QStringList parts = Q(filter).split(QChar('|'));
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QChar(';'), QChar(' '));
    out << parts[i].section(QChar('('), 0, 0).trimmed() + " (" + patterns.trimmed() + ")";
  }
  return out;
}

int ShowMessageBox(const forms::MessageBoxRequest& request) {
  QMessageBox box(IconOf(request.buttons), Q(request.title), Q(request.prompt), QMessageBox::NoButton, DialogParent());
  const auto buttons = ButtonsOf(request.buttons);
  std::vector<QAbstractButton*> made;
  for (const auto& [standard, result] : buttons) made.push_back(box.addButton(standard));
  const size_t defaultIndex = (request.buttons & 0x300) >> 8;
  box.setDefaultButton(static_cast<QPushButton*>(made[std::min(defaultIndex, made.size() - 1)]));
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].second == kCancel || buttons.size() == 1) box.setEscapeButton(made[i]);
  // Qt centres a message box on the window that asks; once it has its size,
  // it moves off that window's buttons.
  if (QWidget* parent = box.parentWidget()) {
    QPointer<QWidget> asking(parent);
    QTimer::singleShot(0, &box, [&box, asking] {
      if (asking) KeepOffButtons(box, *asking);
    });
  }
  ExecWithin(box);
  for (size_t i = 0; i < made.size(); ++i)
    if (box.clickedButton() == made[i]) return buttons[i].second;
  // Closed without a button: what Escape would have pressed, or Cancel.
  return buttons.size() == 1 ? kOK : kCancel;
}

forms::FileDialogAnswer ShowFileDialog(const forms::FileDialogRequest& request) {
  const bool save = request.kind == forms::FileDialogKind::Save;
  QFileDialog d(DialogParent(), Q(request.title.empty() ? (save ? "Save As" : "Open") : request.title),
                StartFolder(request.initDir));
  UseQtDialog(d);
  d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  d.setFileMode(save || !(request.flags & 0x1000) ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!(request.flags & 2)) d.setOption(QFileDialog::DontConfirmOverwrite, true);
  const QStringList filters = NameFilters(request.filter);
  if (!filters.isEmpty()) {
    d.setNameFilters(filters);
    const int index = std::clamp(request.filterIndex, 1, static_cast<int>(filters.size())) - 1;
    d.selectNameFilter(filters[index]);
  }
  if (!request.defaultExt.empty()) d.setDefaultSuffix(Q(request.defaultExt));
  if (!request.fileName.empty()) d.selectFile(Q(request.fileName));
  if (ExecWithin(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return {false, ""};
  Remember(d);
  return {true, S(d.selectedFiles().front())};
}

forms::PrinterAnswer ShowPrinterDialog(const forms::PrinterRequest& request) {
  // The printer is a PDF sink: printing is choosing where the PDF goes.
  QFileDialog d(DialogParent(), QStringLiteral("Print to PDF"));
  UseQtDialog(d);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setNameFilter(QStringLiteral("PDF documents (*.pdf)"));
  d.setDefaultSuffix(QStringLiteral("pdf"));
  if (!request.outputPath.empty() && QFileInfo(Q(request.outputPath)).path() != QStringLiteral(".")) {
    d.selectFile(Q(request.outputPath));
  } else {
    d.setDirectory(StartFolder(""));
    if (!request.outputPath.empty()) d.selectFile(Q(request.outputPath));
  }
  if (ExecWithin(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return {false, ""};
  Remember(d);
  return {true, S(d.selectedFiles().front())};
}

forms::BrowseAnswer ShowBrowseDialog(const forms::BrowseRequest& request) {
  const bool save = request.kind == forms::BrowseKind::Save;
  QFileDialog d(DialogParent(), Q(request.title), StartFolder(request.startingLocation));
  UseQtDialog(d);
  if (!request.buttonCaption.empty()) d.setLabelText(QFileDialog::Accept, Q(request.buttonCaption));
  QStringList filters;
  bool folders = false;
  for (const std::string& f : request.filters) {
    if (f == "FolderBrowseFilter") folders = true;
    const QString name = FilterFor(f);
    if (!name.isEmpty() && !filters.contains(name)) filters << name;
  }
  filters << QStringLiteral("All files (*)");
  if (save) {
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    d.setOption(QFileDialog::DontConfirmOverwrite, true);  // the command asks itself
    if (!request.defaultName.empty()) d.selectFile(Q(request.defaultName));
  } else if (folders) {
    d.setFileMode(QFileDialog::Directory);
  } else {
    d.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (!folders) d.setNameFilters(filters);
  forms::BrowseAnswer answer;
  if (ExecWithin(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return answer;
  Remember(d);
  answer.confirmed = true;
  if (save) {
    const QFileInfo chosen(d.selectedFiles().front());
    answer.location = S(chosen.absolutePath());
    answer.name = S(chosen.fileName());
  } else {
    for (const QString& f : d.selectedFiles()) answer.paths.push_back(S(f));
  }
  return answer;
}

void ShowErrorReportDialog(const std::string& text, bool modal) {
  auto* box =
      new QMessageBox(QMessageBox::Critical, QStringLiteral("Quarnel"), WithLf(text), QMessageBox::Ok, DialogParent());
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (modal) {
    ExecWithin(*box);
    delete box;
    return;
  }
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

}  // namespace screen
