#pragma once
// Where the distances-at-points tool writes its squared distances: the
// output step's OK stores this record (frmMahalOutputOptions) and the
// computation reads it.

#include <cstdint>
#include <memory>
#include <string>

namespace host {
class Field;
}

namespace quarnel {

// The decimals a distance is written with, in a new field or a new table; an
// existing field must hold as many.
inline constexpr int32_t kDistanceDecimals = 8;

// Output choices.
inline constexpr int32_t kPointOutputNewTable = 0;
inline constexpr int32_t kPointOutputExistingField = 1;
inline constexpr int32_t kPointOutputNewField = 2;

struct PointOutputResult {
  int32_t Choice = kPointOutputNewTable;
  // New table: the point layer's unique-ID field, copied as the link column.
  // Existing field: the numeric field of the point layer that receives the
  // distances.
  std::shared_ptr<host::Field> Field;
  // New field: its name (a valid dBASE field name).
  std::string NewFieldName;
  // New table: the folder or geodatabase (no trailing separator), the table
  // name (".dbf" included for dBASE), the path as typed and the workspace
  // kind (1 dBASE, 2 file geodatabase, 4 personal geodatabase).
  std::string WorkspacePath;
  std::string TableName;
  std::string TypedPath;
  int32_t WorkspaceKind = 1;
};

}  // namespace quarnel
