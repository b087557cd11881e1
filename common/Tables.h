#pragma once
// Creating the attribute tables and feature classes the tools write, and
// testing whether a name is taken in a workspace. Creators add their own
// fields ("Object_ID", "Shape", "Unique_ID") before the caller's, show their
// own notices and return null when nothing was made; errors are reported at
// the top level.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace host {
class Envelope;
class FeatureClass;
class FeatureDataset;
class FeatureWorkspace;
class Field;
class ObjectArray;
class SpatialReference;
class Table;
class VariantArray;
class IdentifierObject;
}  // namespace host

namespace quarnel {

// Output kinds of the front ends.
inline constexpr int32_t kKindFolder = 1;  // a dBASE table or a shapefile in a folder

// Where a new table goes and makes it: folder (a folder, or a geodatabase
// path) and name given, the kind decides (1 dBASE table, 2 file geodatabase;
// personal geodatabases cannot be made here: notice, null); either empty,
// the save dialog asks. An existing table is replaced only after the user's
// Yes, and only once the new one has been made and filled (No asks for
// another name). `fill`, when given, writes the new table's rows; when it
// fails, the new table is removed, an old one stays as it was and the error
// goes on to the caller. folder and name receive what was used.
std::shared_ptr<host::Table> CreateGeneralTableMahal(std::string& folder, std::string& name, int32_t kind,
                                                     const std::shared_ptr<host::VariantArray>& fields,
                                                     const std::string& title, bool addUniqueId,
                                                     const std::function<void(host::Table&)>& fill = nullptr);

// The same for feature classes: kind 1 a shapefile, 2 a file geodatabase
// feature class (inside featureDatasetName when inFeatureDataset); extent
// and featureCount size the spatial index of a geodatabase class.
std::shared_ptr<host::FeatureClass> CreateGeneralFeatureClass(
    int32_t& geometryType, const std::shared_ptr<host::SpatialReference>& spatialReference, std::string& folder,
    std::string& name, int32_t kind, const std::shared_ptr<host::VariantArray>& fields, const std::string& title,
    bool inFeatureDataset, const std::string& featureDatasetName, bool addUniqueId, const host::Envelope* extent,
    int32_t featureCount);

// True when the workspace opens name as a table or as a feature class
// (TableExists tries the table first, FeatureClassExists the feature class);
// errors count as not found.
bool CheckIfTableExists(const std::shared_ptr<host::FeatureWorkspace>& workspace, const std::string& name);
bool CheckIfFeatureClassExists(const std::shared_ptr<host::FeatureWorkspace>& workspace, const std::string& name);

// A dBASE table <folder>/<name>.dbf with "Unique_ID" (long, precision 8) when
// asked, then the caller's fields (a VariantArray of Field objects, or null).
// A folder given as the path of a .dbf file becomes that file's folder, and
// a name ending in ".dbf" loses it; both changes are the caller's. A missing
// folder or an existing file is a notice and null.
std::shared_ptr<host::Table> CreatedBASETableInFolderMahal(std::string& folder, std::string& name,
                                                           const std::shared_ptr<host::VariantArray>& fields,
                                                           bool addUniqueId);
std::shared_ptr<host::Table> CreatedBASETableInFolder2(std::string& folder, std::string& name,
                                                       const std::shared_ptr<host::VariantArray>& fields,
                                                       bool addUniqueId);

// A geodatabase table: "Object_ID", then the caller's fields. Null workspace
// or empty name: null, silently.
std::shared_ptr<host::Table> CreateGDBTableMahal(const std::shared_ptr<host::FeatureWorkspace>& workspace,
                                                 const std::string& name,
                                                 const std::shared_ptr<host::VariantArray>& fields,
                                                 const std::shared_ptr<host::IdentifierObject>& classId = nullptr,
                                                 const std::shared_ptr<host::IdentifierObject>& extensionId = nullptr);

// The spatial-index grid size of a new geodatabase feature class: about 200
// features per cell, never wider or taller than the extent; 100 without a
// usable extent or count.
double SpatialIndexGridSize(const host::Envelope* extent, int32_t featureCount);

// A geodatabase feature class: "Shape", the object-identifier field (named
// "Object_ID", or Object_ID2, ... when the caller's list holds that name),
// then the caller's fields. Feature type 11 gives null; 7 to 10 set the
// geometry type as the network feature kinds need (the caller's variable).
std::shared_ptr<host::FeatureClass> CreateGDBFeatureClass(
    const std::shared_ptr<host::FeatureWorkspace>& workspace, const std::string& name, int32_t featureType,
    const std::shared_ptr<host::SpatialReference>& spatialReference, int32_t& geometryType,
    const std::shared_ptr<host::VariantArray>& fields, const std::shared_ptr<host::IdentifierObject>& classId,
    const std::shared_ptr<host::IdentifierObject>& extensionId, const std::string& keyword,
    const host::Envelope* extent, int32_t featureCount);

// A shapefile <folder>/<name>.shp: "Shape", "Unique_ID" when asked (named
// Unique_ID2, ... on a clash with the caller's fields), the caller's fields.
std::shared_ptr<host::FeatureClass> CreateShapefileFeatureClass(
    std::string& folder, std::string& name, const std::shared_ptr<host::SpatialReference>& spatialReference,
    int32_t geometryType, const std::shared_ptr<host::VariantArray>& fields, bool addUniqueId);

// A feature class inside a feature dataset, whose spatial reference applies.
std::shared_ptr<host::FeatureClass> CreateDatasetFeatureClass(
    const std::shared_ptr<host::FeatureDataset>& featureDataset, const std::string& name, int32_t featureType,
    int32_t& geometryType, const std::shared_ptr<host::VariantArray>& fields,
    const std::shared_ptr<host::IdentifierObject>& classId, const std::shared_ptr<host::IdentifierObject>& extensionId,
    const std::string& keyword);

// A new in-memory feature class "In_Memory" holding a copy of every geometry
// (an ObjectArray of at least one), with values (one per geometry) in a clone
// of valueField when both are given, else "Unique_ID" numbered from 1.
std::shared_ptr<host::FeatureClass> CreateInMemoryFeatureClass(const std::shared_ptr<host::ObjectArray>& geometries,
                                                               const std::shared_ptr<host::VariantArray>& values,
                                                               const std::shared_ptr<host::Field>& valueField);

}  // namespace quarnel
