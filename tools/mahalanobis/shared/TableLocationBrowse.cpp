/*
 * Lets the user pick where one statistics table goes, and hands each table's final choice to the
 * extension. The browse loop reopens the save dialog until a location of a usable category is
 * confirmed or the user gives up, and only then changes the caller's options and path box. Storing
 * is a separate, later step that works from a table index.
 */
#include "tools/mahalanobis/shared/TableLocationBrowse.h"

#include "common/Documents.h"
#include "common/Paths.h"
#include "common/TextHelpers.h"
#include "common/UniqueNames.h"
#include "common/Utf8.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/TextControls.h"
#include "platform/host/app/BrowseDialog.h"
#include "platform/host/app/CatalogItem.h"
#include "platform/host/data/Dataset.h"
#include "platform/host/data/Workspace.h"
#include "platform/os/Files.h"
#include "shell/clsExtension.h"
#include "tools/mahalanobis/shared/TablePaths.h"

namespace quarnel {

std::string TableDocumentFolder(const std::shared_ptr<host::Application>& application) {
  const std::string document = GetMxDocPath(application);
  if (document.empty()) return os::CurrentFolder();
  return ReturnDir(GetFullFileString(document));
}

bool BrowseForTableLocation(TableSaveOptions& state, forms::TextBox& path, const std::string& title,
                            int64_t ownerWindow) {
  std::string start = path.Text();
  if (state.TableKind == kDbaseTable) start = MakeUniqueShapeFilename(start);
  // Only OK on the refusal message comes round again, with a fresh dialog from the same start.
  // Each way of giving up returns false with `state` and the box as they were.
  for (;;) {
    host::BrowseDialog dialog;
    dialog.Filters()->AddFilter(std::make_shared<host::TableBrowseFilter>(), true);
    dialog.AllowMultiSelect = false;
    dialog.StartingLocation = start;
    dialog.Title = title;
    dialog.SetName(state.TableName);
    if (!dialog.DoModalSave(ownerWindow)) return false;
    auto location = dialog.FinalLocation();
    if (!location) return false;
    // The category first: a location no table can go into is not opened.
    const std::string category = location->Category();
    const auto kind = TableKindOfCategory(category);
    if (!kind) {
      const int answer = forms::MsgBox("Unexpected Feature Class Type (" + category + ")!" + kCrLf +
                                           "This function will only create shapefiles or feature classes in " + kCrLf +
                                           "File or Personal GeoDatabases.  Please click 'OK' to select a " + kCrLf +
                                           "new Feature Class Name, or 'Cancel' to bail out.",
                                       forms::vbOKCancel, "Invalid Feature Class Type:");
      if (answer == forms::vbOK) continue;
      return false;
    }
    std::string folder = location->FullName();
    // Inside a geodatabase dataset the path of its workspace is taken, because WorkspacePath has
    // to name the geodatabase itself and not a dataset in it.
    if (location->IsDataset()) folder = host::Query<host::CatalogDataset>(location)->Dataset()->Workspace()->PathName();
    const std::string name = *kind == kDbaseTable ? dialog.Name() : GeodatabaseTableName(dialog.Name());
    state.WorkspacePath = folder;
    state.TableName = name;
    state.TableKind = *kind;
    state.FullPath = folder + "/" + name;
    // Must follow the assignments to `state`: the box's change handler may parse this text into
    // the same record. A folder table named "Means" then ends up as "Means.dbf" in TableName,
    // while the box still shows "Means".
    path.SetText(state.FullPath);
    // The caret position counts characters, not UTF-8 bytes, so a path with accented letters still
    // gets its caret at the end.
    path.SetSelStart(static_cast<int32_t>(utf8::Length(path.Text())));
    return true;
  }
}

void StoreTableChoice(clsExtension& extension, size_t k, bool save, std::shared_ptr<TableSaveOptions> options) {
  switch (k) {
    case 0:
      extension.SetStatsSaveMeans(save);
      extension.SetStatsSaveMeansOptions(std::move(options));
      break;
    case 1:
      extension.SetStatsSaveCov(save);
      extension.SetStatsSaveCovOptions(std::move(options));
      break;
    case 2:
      extension.SetStatsSaveInvCov(save);
      extension.SetStatsSaveInvCovOptions(std::move(options));
      break;
    case 3:
      extension.SetStatsSaveCorrelation(save);
      extension.SetStatsSaveCorrelationOptions(std::move(options));
      break;
    default:
      extension.SetStatsSaveSpearman(save);
      extension.SetStatsSaveSpearmanOptions(std::move(options));
  }
}

}  // namespace quarnel
