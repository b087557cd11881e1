#pragma once
// Names for new outputs that do not exist yet. Nothing is reserved: two
// names asked for before either output is written come back the same.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/Variant.h"

namespace host {
class Workspace;
}

namespace quarnel {

// Output workspace kinds of the raster names.
inline constexpr int32_t kKindFileGeodatabase = 2;
inline constexpr int32_t kKindPersonalGeodatabase = 4;
inline constexpr int32_t kKindGridFolder = 32;

// The extension the numbering goes before: from the last "." when it lies
// within the last five characters of the path and inside its last component
// (not as the component's first character); else "".
std::string UniqueNameExtension(const std::string& path);

// path, or the first of head + "_2" + extension, head + "_3" + ... of which
// no file or folder exists.
std::string MakeUniquedBASEName(const std::string& path);

// As MakeUniquedBASEName, but a candidate is free only when it exists neither
// with nor without its extension (a shapefile, or a grid folder of that name).
std::string MakeUniqueShapeFilename(const std::string& path);

// name, or name + "_2", "_3", ... : the first that the geodatabase opens
// neither as a table nor as a feature class.
std::string MakeUniqueGDBTableName(const std::shared_ptr<host::Workspace>& workspace, const std::string& name);

// A raster name free in the folder of grids (kind 32, names compared exactly)
// or the geodatabase (kinds 2 and 4) at path. With cut (grids) the name loses
// every character other than letters, digits and "_" and stays within 13
// characters, the number included. Any other kind gives "".
std::string MakeUniqueRasterName(int32_t kind, const std::string& path, const std::string& name, bool cut);

// A name no dataset of the workspace bears, letter case ignored; with cut a
// numbered candidate keeps the first 12 - digits characters of name so that
// it has at most 13 (name itself is tried unshortened).
std::string MakeUniqueRasterName2(const std::shared_ptr<host::Workspace>& workspace, const std::string& name, bool cut);

// A valid dBASE field name (at most 10 characters of letters, digits and "_",
// beginning with a letter) that differs, letter case ignored, from every name
// in existing: a Fields collection, a VariantArray of fields or texts, or a
// StringArray. A clash puts 1, 2, ... in place of the last characters.
std::string ReturnDBASEFieldName(const std::string& name, const host::Variant& existing = host::Variant());

}  // namespace quarnel
