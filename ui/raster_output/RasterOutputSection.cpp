/*
 * Looks after the output part of a raster dialog: the format list, the proposed path and the
 * folder it lies in. Fill must come first, since it builds the key and extension lists that
 * Resolve hands on with the controls; row n of the format list matches entry n of both. Browse
 * replaces the path and folder, and Clear empties the stored state.
 */
#include "ui/raster_output/RasterOutputSection.h"

#include "common/Documents.h"
#include "common/HostVersion.h"
#include "common/Paths.h"
#include "common/RasterFormats.h"
#include "common/TextHelpers.h"
#include "common/UniqueNames.h"
#include "platform/forms/Lists.h"
#include "platform/forms/TextControls.h"
#include "platform/host/app/BrowseDialog.h"
#include "platform/host/app/CatalogItem.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "shell/clsExtension.h"

namespace quarnel {

void RasterOutputSection::Fill(const ToolContext& context, forms::ComboBox& cbxFormat, forms::TextBox& txtOutput,
                               const std::string& baseName, int64_t hWnd) {
  formatCodes_.clear();
  formatExtensions_.clear();
  cbxFormat.Clear();
  for (const auto& row : kRasterFormats) {
    cbxFormat.AddItem(std::string(row.name));
    formatCodes_.emplace_back(row.key);
    formatExtensions_.emplace_back(row.extension);
  }

  std::string folder = context.Extension->DirectoryPath();
  if (folder.empty() || !ExistFileDir(folder)) folder = MapDocumentFolder(context.Application);
  folder = WithoutTrailingSeparator(folder);
  const bool gdbExact = folder.size() >= 4 && folder.compare(folder.size() - 4, 4, ".gdb") == 0;
  const int32_t remembered = context.Extension->OutputFormat();
  // A remembered row counts only from 0 to the list size minus 1, so -1 or the size itself falls
  // back to row 0.
  const bool listed = remembered >= 0 && remembered < static_cast<int32_t>(kRasterFormats.size());
  cbxFormat.SetListIndex(gdbExact || !listed ? 0 : remembered);

  std::shared_ptr<host::Workspace> workspace;
  if (EndsWithIgnoringCase(folder, ".gdb"))
    workspace = host::FileGeodatabaseWorkspaceFactory().OpenFromFile(folder, hWnd);
  else
    workspace = host::RasterFolderWorkspaceFactory().OpenFromFile(folder, hWnd);
  // A grid gets its free name by way of the workspace, with no extension added here; the other
  // formats get a free file name with the extension of the selected row.
  if (cbxFormat.Text() == "ESRI GRID")
    txtOutput.SetText(folder + "/" + MakeUniqueRasterName2(workspace, baseName, true));
  else
    txtOutput.SetText(MakeUniqueShapeFilename(folder + "/" + baseName +
                                              formatExtensions_[static_cast<size_t>(cbxFormat.ListIndex())]));
  txtOutput.SetSelStart(static_cast<int32_t>(txtOutput.Text().size()));
  // The folder is kept as the workspace reports it, and the next browse starts there if it exists.
  outputFolder_ = workspace->PathName();
}

void RasterOutputSection::Browse(const std::string& title, forms::ComboBox& cbxFormat, forms::TextBox& txtOutput,
                                 int64_t hWnd) {
  const bool version10 = IsVersion10();
  auto browse = std::make_shared<host::BrowseDialog>();
  browse->AllowMultiSelect = false;
  browse->Title = title;
  // The output folder, or geodatabase, starts the browse while it is there.
  if (ExistFileDir(outputFolder_)) browse->StartingLocation = outputFolder_;
  if (!version10) browse->Filters()->AddFilter(std::make_shared<host::RasterDatasetBrowseFilter>(), true);
  // A cancelled dialog returns here, leaving path, folder and format as they were.
  if (!browse->DoModalSave(hWnd)) return;
  // A typed "slope.tif" becomes "slope", so the path shown carries no extension.
  const std::string name = ClipLastDot(browse->Name());
  outputFolder_ = browse->FinalLocation()->FullName();
  txtOutput.SetText(outputFolder_ + "/" + name);
  txtOutput.SetSelStart(static_cast<int32_t>(txtOutput.Text().size()));
  // Row 0 is forced for a geodatabase, whatever the case of its ending; other folders keep the
  // chosen format.
  if (EndsWithIgnoringCase(outputFolder_, ".gdb")) cbxFormat.SetListIndex(0);
}

bool RasterOutputSection::Resolve(forms::TextBox& txtOutput, forms::ComboBox& cbxFormat, const ToolContext& context,
                                  OutputTarget& target, OutputCells cells, std::string_view rasterWords,
                                  bool versionForEveryFolder) const {
  return ResolveOutputTarget(txtOutput, cbxFormat, formatCodes_, formatExtensions_, context, target, cells, rasterWords,
                             versionForEveryFolder);
}

void RasterOutputSection::Clear() {
  formatCodes_.clear();
  formatExtensions_.clear();
  outputFolder_.clear();
}

}  // namespace quarnel
