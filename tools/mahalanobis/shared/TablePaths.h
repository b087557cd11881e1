#pragma once
// Where the table save step puts each statistics table: the default names
// in the remembered workspace, the typed-path rule, the categories a browsed
// location may have, and the refusals of OK.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/mahalanobis/shared/WizardRecords.h"

namespace quarnel {

// The table kinds a location can have.
inline constexpr int32_t kDbaseTable = 1;
inline constexpr int32_t kFileGeodatabaseTable = 2;
inline constexpr int32_t kPersonalGeodatabaseTable = 4;

// The five tables' default names: in a folder, in a geodatabase.
struct DefaultTableName {
  const char* folder;
  const char* geodatabase;
};
inline constexpr std::array<DefaultTableName, 5> kDefaultTableNames = {{{"Means.dbf", "Means"},
                                                                        {"Covariance.dbf", "Covariance"},
                                                                        {"Inv_Covariance.dbf", "InvCov"},
                                                                        {"Correlation.dbf", "Correlation"},
                                                                        {"Spearman_Rho.dbf", "Spearman_Rho"}}};

// A typed path taken apart, a relative one (a bare name too) from the
// working folder: the last part the table name, the rest the workspace. A workspace ending ".gdb" is a file
// geodatabase, ".mdb" a personal one, both as written (stats.GDB is a folder, as the raster step takes it too); any
// other is a folder, and the name then gets the extension
// ".dbf". An empty text gives an empty location of kind 1. Reports nothing.
TableSaveOptions TypedTablePath(const std::string& text);

// The names a table keeps when its remembered workspace is gone (or
// unknown) and the document's folder takes its place: those of the
// remembered kind ("Means" after a geodatabase, without ".dbf"), or the
// dBASE names.
enum class FallbackNames { OfRememberedKind, Dbase };

// The proposed locations of the five tables: in the remembered workspace
// (`directoryPath` of `directoryType` "Shapefile" or "" for a folder, "File
// Geodatabase"), made unique against what exists there; in the document's
// folder when the workspace is gone, unknown or a personal geodatabase.
// An existing geodatabase that does not open is an error.
std::array<TableSaveOptions, 5> DefaultTableLocations(const std::string& directoryPath,
                                                      const std::string& directoryType,
                                                      const std::string& documentFolder,
                                                      FallbackNames fallback = FallbackNames::OfRememberedKind);

// The same for one table of the given default names.
TableSaveOptions DefaultTableLocation(const std::string& directoryPath, const std::string& directoryType,
                                      const std::string& documentFolder, const DefaultTableName& names,
                                      FallbackNames fallback = FallbackNames::OfRememberedKind);

// The kind of a location the save dialog reports by its category; nothing
// for a category no table can go into.
std::optional<int32_t> TableKindOfCategory(const std::string& category);

// A typed name fit for a geodatabase table: a lower-case ".shp" dropped,
// every character but letters, digits and "_" made "_", "z" in front of a
// name that does not begin with a letter.
std::string GeodatabaseTableName(std::string typed);

// Why the checked tables cannot be saved where they are to go, one line
// each (empty when they can): a control character in the path, an empty
// name, a folder that does not exist (or is a file),
// a personal geodatabase, a geodatabase that does not open, two tables in
// one place.
struct CheckedTable {
  std::string label;  // "Mean Vector", ...
  TableSaveOptions location;
};
std::vector<std::string> TableLocationProblems(const std::vector<CheckedTable>& tables);

}  // namespace quarnel
