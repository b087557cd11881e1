/*
 * Turns typed paths, remembered workspaces and browsed categories into table locations, and checks
 * such locations before anything is written. A location carries its full text, workspace, table
 * name and kind, and the kind decides how the other parts are read. Parsing accepts bad input
 * silently; the problem list is where it is refused. Proposing defaults looks at the disk for free
 * names but creates nothing here.
 */
#include "tools/mahalanobis/shared/TablePaths.h"

#include "common/Paths.h"
#include "common/TextHelpers.h"
#include "common/TypedPaths.h"
#include "common/UniqueNames.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Files.h"
#include "tools/mahalanobis/shared/CategoryValueList.h"

namespace quarnel {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A lone "/" is kept, since removing it would turn the root folder into an empty path. One
// separator at most is removed.
std::string WithoutFinalSeparator(std::string path) {
  if (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  return path;
}

// Where a table lands, for telling two tables of one place apart: the
// workspace and the name without a dBASE extension, letter case ignored
// (the platform finds tables so).
std::string Destination(const TableSaveOptions& location) {
  // "Means.dbf" in "/data/" and "means" in "/data" give the same key, so they count as one table.
  // The extension is dropped for dBASE tables only, and the kind leads the key, so tables of
  // different kinds never match.
  std::string name = location.TableName;
  if (location.TableKind == kDbaseTable && EndsWithIgnoringCase(name, ".dbf")) name.resize(name.size() - 4);
  return std::to_string(location.TableKind) + "|" + CategoryKey(WithoutFinalSeparator(location.WorkspacePath)) + "|" +
         CategoryKey(name);
}

}  // namespace

TableSaveOptions TypedTablePath(const std::string& typed) {
  // From the working folder, a bare name too: "Means.dbf" is a table there,
  // never a folder of that name.
  const std::string text = TypedPath(typed);
  TableSaveOptions location;
  location.FullPath = text;
  location.TableKind = kDbaseTable;
  // An empty text, or one of separators alone, has no last part to take as a name. Name and
  // workspace stay empty, which TableLocationProblems later reports.
  if (text.find_first_not_of("/\\") == std::string::npos) return location;
  location.TableName = ReturnFilename(text);
  location.WorkspacePath = WithoutFinalSeparator(ReturnDir(text));
  // The final separator is already gone here, otherwise "/data/stats.gdb/" as a workspace would
  // miss this suffix test and pass for a folder.
  if (location.WorkspacePath.ends_with(".gdb")) {
    location.TableKind = kFileGeodatabaseTable;
  } else if (location.WorkspacePath.ends_with(".mdb")) {
    location.TableKind = kPersonalGeodatabaseTable;
  } else {
    location.TableName = SetExtension(location.TableName, "dbf");
  }
  return location;
}

TableSaveOptions DefaultTableLocation(const std::string& directoryPath, const std::string& directoryType,
                                      const std::string& documentFolder, const DefaultTableName& names,
                                      FallbackNames fallback) {
  // 0 stands for a directory type that none of the branches below knows, and sends the table to
  // the document's folder.
  int32_t kind = 0;
  bool geodatabaseNames = false;
  if (directoryType == "Shapefile" || directoryType.empty()) {
    kind = kDbaseTable;
  } else if (directoryType == "File Geodatabase") {
    kind = kFileGeodatabaseTable;
    geodatabaseNames = true;
  } else if (directoryType == "Personal Geodatabase") {
    kind = kPersonalGeodatabaseTable;
    geodatabaseNames = true;
  }
  std::string path = directoryPath;
  // Personal geodatabases cannot be written here: their tables go where an
  // unknown or vanished workspace's go.
  if (!ExistFileDir(path) || kind == 0 || kind == kPersonalGeodatabaseTable) {
    path = documentFolder;
    kind = kDbaseTable;
    // With OfRememberedKind the flag keeps its value, so a vanished geodatabase proposes "InvCov"
    // in the document's folder, where Dbase proposes "Inv_Covariance.dbf".
    if (fallback == FallbackNames::Dbase) geodatabaseNames = false;
  }

  TableSaveOptions location;
  if (kind == kDbaseTable) {
    if (path.empty() || !IsSeparator(path.back())) path += "/";
    location.FullPath = MakeUniquedBASEName(path + (geodatabaseNames ? names.geodatabase : names.folder));
    // Workspace and name are cut from the path after it was made unique, so all three fields agree
    // on the name that was found free.
    location.WorkspacePath = WithoutFinalSeparator(ReturnDir(location.FullPath));
    location.TableName = ReturnFilename(location.FullPath);
    location.TableKind = kDbaseTable;
    return location;
  }
  path = WithoutFinalSeparator(path);
  // The geodatabase is opened because its table names can't be looked up as files in a folder. An
  // error from opening it is not caught here.
  const auto workspace = host::FileGeodatabaseWorkspaceFactory().OpenFromFile(path, 0);
  location.TableName = MakeUniqueGDBTableName(workspace, names.geodatabase);
  location.FullPath = path + "/" + location.TableName;
  location.WorkspacePath = path;
  location.TableKind = kFileGeodatabaseTable;
  return location;
}

std::array<TableSaveOptions, 5> DefaultTableLocations(const std::string& directoryPath,
                                                      const std::string& directoryType,
                                                      const std::string& documentFolder, FallbackNames fallback) {
  std::array<TableSaveOptions, 5> locations;
  // Each table is made unique against what exists, not against the other four proposals. That
  // works because the five default names differ from one another.
  for (size_t k = 0; k < locations.size(); ++k)
    locations[k] = DefaultTableLocation(directoryPath, directoryType, documentFolder, kDefaultTableNames[k], fallback);
  return locations;
}

std::optional<int32_t> TableKindOfCategory(const std::string& category) {
  if (category == "Shapefile" || category == "Folder" || category == "dBASE Table") return kDbaseTable;
  // The empty entry matches the bare category, "File Geodatabase" itself. Comparison is exact, so
  // a category with other letter case or extra words gives no kind.
  for (const char* what : {" Feature Class", " Raster Catalog", "", " Feature Dataset", " Table"}) {
    if (category == std::string("File Geodatabase") + what) return kFileGeodatabaseTable;
    if (category == std::string("Personal Geodatabase") + what) return kPersonalGeodatabaseTable;
  }
  return std::nullopt;
}

std::string GeodatabaseTableName(std::string typed) {
  if (typed.size() >= 4 && typed.compare(typed.size() - 4, 4, ".shp") == 0) typed.resize(typed.size() - 4);
  return ReplaceBadChars(typed, true, true, true, true);
}

// Each table gets at most one line, for the first check it fails, and the checks run from the text
// itself to the file system. A later check may therefore rely on the earlier ones, such as a name
// being present.
std::vector<std::string> TableLocationProblems(const std::vector<CheckedTable>& tables) {
  std::vector<std::string> problems;
  for (size_t i = 0; i < tables.size(); ++i) {
    const CheckedTable& table = tables[i];
    const TableSaveOptions& location = table.location;
    // A dBASE name that is nothing but its extension counts as missing, in any letter case.
    const bool noName =
        location.TableName.empty() || (location.TableKind == kDbaseTable && CategoryKey(location.TableName) == ".dbf");
    if (const std::string why = PathTextProblem(location.FullPath); !why.empty()) {
      problems.push_back(table.label + ": " + why + ".");
      continue;
    }
    if (noName) {
      problems.push_back(table.label + ": no table name is given.");
      continue;
    }
    if (location.TableKind == kPersonalGeodatabaseTable) {
      problems.push_back(table.label + ": personal geodatabases (.mdb) cannot be written on this platform; " +
                         "choose a folder or a file geodatabase (.gdb).");
      continue;
    }
    if (location.TableKind == kDbaseTable && !os::IsDirectory(location.WorkspacePath)) {
      problems.push_back(table.label + (os::PathExists(location.WorkspacePath)
                                            ? ": '" + location.WorkspacePath + "' is not a folder."
                                            : ": the folder '" + location.WorkspacePath + "' does not exist."));
      continue;
    }
    if (location.TableKind == kFileGeodatabaseTable &&
        !host::FileGeodatabaseWorkspaceFactory().IsWorkspace(location.WorkspacePath)) {
      problems.push_back(table.label + ": '" + location.WorkspacePath + "' does not open as a file geodatabase.");
      continue;
    }
    // Only earlier tables are compared, so a pair is reported once. Three tables in one place give
    // two lines: first with second, and first with third.
    for (size_t j = 0; j < i; ++j) {
      if (Destination(tables[j].location) == Destination(location)) {
        problems.push_back(tables[j].label + " and " + table.label + " would both be written to '" + location.FullPath +
                           "'.");
        break;
      }
    }
  }
  return problems;
}

}  // namespace quarnel
