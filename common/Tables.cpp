/*
 * Creates dBASE tables, geodatabase tables, shapefiles and feature classes from a field list, and
 * tests whether a name can be opened in a workspace. A creator that takes the caller's fields
 * unpacks them, puts its own fields in front, and passes the joined collection to the workspace or
 * feature dataset that makes the output. Folder outputs first have their folder and name tidied,
 * while geodatabase classes first have their feature type turned into a class identifier and
 * perhaps another geometry type. Exceptions inside a creator stop there: they go to the error
 * handler and the caller gets null.
 */
#include "common/Tables.h"

#include <cmath>

#include "common/ErrorHandling.h"
#include "common/ModuleNames.h"
#include "common/Paths.h"
#include "common/TextHelpers.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/Arrays.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/feature/FeatureDataset.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"

namespace quarnel {

namespace {

// Both separators count. The empty test comes first because back() must not be called on an empty
// string.
bool EndsWithSeparator(const std::string& folder) {
  return !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
}

std::shared_ptr<host::Field> NewField(const std::string& name, int32_t type) {
  auto field = std::make_shared<host::Field>();
  field->SetName(name);
  field->SetType(type);
  return field;
}

std::shared_ptr<host::Field> UniqueIdField(const std::string& name) {
  auto field = NewField(name, host::field_type::Integer);
  field->SetPrecision(8);
  return field;
}

// The caller's fields, in list order; none for a null list.
std::vector<std::shared_ptr<host::Field>> CallerFields(const std::shared_ptr<host::VariantArray>& fields) {
  std::vector<std::shared_ptr<host::Field>> out;
  if (!fields) return out;
  for (const host::Variant& element : fields->Elements()) out.push_back(element.As<host::Field>());
  return out;
}

// "Object_ID" or "Unique_ID", numbered 2, 3, ... within limit characters
// while a caller's field has exactly that name.
std::string FreeFieldName(const std::string& base, std::size_t limit,
                          const std::vector<std::shared_ptr<host::Field>>& callerFields) {
  auto taken = [&](const std::string& candidate) {
    for (const auto& field : callerFields) {
      if (field->Name() == candidate) return true;
    }
    return false;
  };
  std::string candidate = base;
  // The base is cut just enough for the digits to fit. With "Unique_ID" and limit 10, n = 2 gives
  // "Unique_ID2", but n = 10 keeps only eight characters and gives "Unique_I10".
  for (int32_t n = 2; taken(candidate); ++n) {
    const std::string digits = std::to_string(n);
    candidate = base.substr(0, limit - digits.size()) + digits;
  }
  return candidate;
}

std::shared_ptr<host::Fields> Collect(std::vector<std::shared_ptr<host::Field>> own,
                                      const std::vector<std::shared_ptr<host::Field>>& callerFields) {
  auto collection = std::make_shared<host::Fields>();
  for (const auto& field : own) collection->AddField(field);
  for (const auto& field : callerFields) collection->AddField(field);
  return collection;
}

// The last geometry field wins, so one in the caller's list takes precedence over the "Shape"
// field added ahead of it. The result is empty when the collection has no geometry field.
std::string LastGeometryFieldName(const host::Fields& fields) {
  std::string name;
  for (int32_t i = 0; i < fields.FieldCount(); ++i) {
    if (fields.Field(i)->Type() == host::field_type::Geometry) name = fields.Field(i)->Name();
  }
  return name;
}

std::shared_ptr<host::Field> ShapeField(const std::string& alias, std::shared_ptr<host::GeometryDef> def) {
  auto shape = NewField("Shape", host::field_type::Geometry);
  if (!alias.empty()) shape->SetAliasName(alias);
  shape->SetGeometryDef(std::move(def));
  return shape;
}

// The class identifier of a feature type, and the geometry type that the
// network kinds imply. False for feature type 11, which makes no class.
bool ApplyFeatureTypeRules(int32_t featureType, bool lineToPolyline, int32_t& geometryType,
                           std::shared_ptr<host::IdentifierObject>& classId) {
  // An identifier from the caller settles the matter: the rules below, including the changes of
  // geometry type, apply only when none was given.
  if (classId) return true;
  const char* id = nullptr;
  switch (featureType) {
    case 1:
      id = "esriGeoDatabase.Feature";
      // Only ordinary features get this change, and only when the caller asks for it:
      // CreateGDBFeatureClass does, CreateDatasetFeatureClass does not.
      if (lineToPolyline && geometryType == host::geometry_type::Line) geometryType = host::geometry_type::Polyline;
      break;
    case 7:
      id = "esriGeoDatabase.SimpleJunctionFeature";
      geometryType = host::geometry_type::Point;
      break;
    case 8:
      id = "esriGeoDatabase.SimpleEdgeFeature";
      geometryType = host::geometry_type::Polyline;
      break;
    case 9:
      // Unlike types 7, 8 and 10, this one leaves the geometry type as the caller gave it.
      id = "esriGeoDatabase.ComplexJunctionFeature";
      break;
    case 10:
      id = "esriGeoDatabase.ComplexEdgeFeature";
      geometryType = host::geometry_type::Polyline;
      break;
    case 11:
      return false;
    default:
      // Other feature types are let through with a null identifier and an unchanged geometry type.
      break;
  }
  if (id) classId = std::make_shared<host::IdentifierObject>(id);
  return true;
}

// A folder given as the path of a file with this extension becomes its
// folder; a name with the extension loses it.
void DropExtension(std::string& folder, std::string& name, const std::string& extension) {
  // Letter case does not matter: with ".dbf", the name "rain.DBF" becomes "rain". Both strings are
  // references, so the caller sees the tidied values, and the creators can add the extension again
  // without doubling it.
  if (EndsWithIgnoringCase(folder, extension)) folder = ReturnDir(folder);
  if (EndsWithIgnoringCase(name, extension)) name = name.substr(0, name.size() - extension.size());
}

// The shared body of the two public dBASE creators, which differ only in the procedure name they
// pass for error reports.
std::shared_ptr<host::Table> CreateDbase(const char* procedure, std::string& folder, std::string& name,
                                         const std::shared_ptr<host::VariantArray>& fields, bool addUniqueId) {
  try {
    // This must come before the folder test and the building of the path, since both rely on the
    // tidied folder and name.
    DropExtension(folder, name, ".dbf");
    if (!ExistFileDir(folder)) {
      forms::MsgBox(std::string("Unable to create dBASE Table:") + kCrLf + folder + " is not a valid workspace...",
                    forms::vbOKOnly, "Failed to Create Table:");
      return nullptr;
    }
    auto workspace = host::Query<host::FeatureWorkspace>(host::ShapefileWorkspaceFactory().OpenFromFile(folder, 0));
    std::vector<std::shared_ptr<host::Field>> own;
    if (addUniqueId) own.push_back(UniqueIdField("Unique_ID"));
    auto collection = Collect(own, CallerFields(fields));
    // A separator is added only where the folder lacks one: "C:/data" and "C:/data/" both lead to
    // "C:/data/rain.dbf" for the name "rain".
    const std::string filePath = folder + (EndsWithSeparator(folder) ? "" : "/") + name + ".dbf";
    // The test stands before CreateTable, so a file already there is left untouched and the user
    // is asked for another name.
    if (ExistFileDir(filePath)) {
      forms::MsgBox(std::string("The following file already exists:") + kCrLf + kCrLf + filePath + kCrLf + kCrLf +
                        "Please select a new filename...",
                    forms::vbOKOnly, "Duplicate Filename:");
      return nullptr;
    }
    return workspace->CreateTable(name, collection, nullptr, nullptr, "");
  } catch (...) {
    HandleProcedureError(true, procedure, kGeneralOperationsModule);
    return nullptr;
  }
}

// Whether the dataset opens; a failure to open counts as absent.
template <class Open>
bool Opens(const Open& open) {
  try {
    return open() != nullptr;
  } catch (...) {
    return false;
  }
}

}  // namespace

// A null workspace gives false before anything is opened. The second open runs only when the first
// finds nothing or throws.
bool CheckIfTableExists(const std::shared_ptr<host::FeatureWorkspace>& workspace, const std::string& name) {
  return workspace && (Opens([&] { return workspace->OpenTable(name); }) ||
                       Opens([&] { return workspace->OpenFeatureClass(name); }));
}

// The answer is the same as from CheckIfTableExists; only the order differs, which spares a failed
// open when the name is expected to be a feature class.
bool CheckIfFeatureClassExists(const std::shared_ptr<host::FeatureWorkspace>& workspace, const std::string& name) {
  return workspace && (Opens([&] { return workspace->OpenFeatureClass(name); }) ||
                       Opens([&] { return workspace->OpenTable(name); }));
}

std::shared_ptr<host::Table> CreatedBASETableInFolderMahal(std::string& folder, std::string& name,
                                                           const std::shared_ptr<host::VariantArray>& fields,
                                                           bool addUniqueId) {
  return CreateDbase("CreatedBASETableInFolderMahal", folder, name, fields, addUniqueId);
}

std::shared_ptr<host::Table> CreatedBASETableInFolder2(std::string& folder, std::string& name,
                                                       const std::shared_ptr<host::VariantArray>& fields,
                                                       bool addUniqueId) {
  return CreateDbase("CreatedBASETableInFolder2", folder, name, fields, addUniqueId);
}

std::shared_ptr<host::Table> CreateGDBTableMahal(const std::shared_ptr<host::FeatureWorkspace>& workspace,
                                                 const std::string& name,
                                                 const std::shared_ptr<host::VariantArray>& fields,
                                                 const std::shared_ptr<host::IdentifierObject>& classId,
                                                 const std::shared_ptr<host::IdentifierObject>& extensionId) {
  try {
    if (!workspace || name.empty()) return nullptr;
    // Without an identifier from the caller, the rows are plain geodatabase objects, which have no
    // shape.
    auto id = classId ? classId : std::make_shared<host::IdentifierObject>("esriGeoDatabase.Object");
    auto collection = Collect({NewField("Object_ID", host::field_type::OID)}, CallerFields(fields));
    return workspace->CreateTable(name, collection, id, extensionId, "");
  } catch (...) {
    HandleProcedureError(true, "CreateGDBTableMahal", kGeneralOperationsModule);
    return nullptr;
  }
}

// For an extent of 1000 by 500 with 800 features, the root of 500000 / 4 gives about 354, which
// stands. With 50 features, the root of 500000 / 0.25 gives about 1414, which is cut to 1000 by
// the width and then to 500 by the height.
double SpatialIndexGridSize(const host::Envelope* extent, int32_t featureCount) {
  double g = 100.0;
  // The count must be at least 1 because it ends up in the divisor below. A null or empty extent,
  // or a count of zero or less, keeps the default of 100.
  if (extent && featureCount >= 1 && !extent->IsEmpty()) {
    const double w = extent->Width();
    const double h = extent->Height();
    g = std::sqrt(w * h / (static_cast<double>(featureCount) / 200.0));
    if (g > w) g = w;
    if (g > h) g = h;
  }
  return g;
}

std::shared_ptr<host::FeatureClass> CreateGDBFeatureClass(
    const std::shared_ptr<host::FeatureWorkspace>& workspace, const std::string& name, int32_t featureType,
    const std::shared_ptr<host::SpatialReference>& spatialReference, int32_t& geometryType,
    const std::shared_ptr<host::VariantArray>& fields, const std::shared_ptr<host::IdentifierObject>& classId,
    const std::shared_ptr<host::IdentifierObject>& extensionId, const std::string& keyword,
    const host::Envelope* extent, int32_t featureCount) {
  try {
    if (!workspace || name.empty()) return nullptr;
    // A local copy takes the identifier chosen by the rules, so the caller's stays as it was. The
    // geometry type, in contrast, is changed in the caller's own variable.
    auto id = classId;
    if (!ApplyFeatureTypeRules(featureType, true, geometryType, id)) return nullptr;
    auto def = std::make_shared<host::GeometryDef>();
    // Set only after the rules have run, because they may have replaced the geometry type.
    def->SetGeometryType(geometryType);
    def->SetGridCount(1);
    def->SetGridSize(0, SpatialIndexGridSize(extent, featureCount));
    // This changes the caller's own spatial reference object, which is shared here and not copied.
    // A null one is allowed and skips the step.
    if (spatialReference) spatialReference->SetDefaultXYDomain();
    def->SetSpatialReference(spatialReference);
    def->SetHasM(false);
    def->SetHasZ(false);
    const auto callerFields = CallerFields(fields);
    // The name must avoid the caller's fields, since two fields of one class cannot share a name.
    // With a limit of 11, "Object_ID10" still fits whole.
    auto oid = NewField(FreeFieldName("Object_ID", 11, callerFields), host::field_type::OID);
    oid->SetAliasName("object identifier");
    auto collection = Collect({ShapeField("geometry", def), oid}, callerFields);
    // The geometry field's name is looked up in the finished collection, because the caller's
    // fields may include a geometry field of their own.
    return workspace->CreateFeatureClass(name, collection, id, extensionId, featureType,
                                         LastGeometryFieldName(*collection), keyword);
  } catch (...) {
    HandleProcedureError(true, "CreateGDBFeatureClass", kGeneralOperationsModule);
    return nullptr;
  }
}

std::shared_ptr<host::FeatureClass> CreateShapefileFeatureClass(
    std::string& folder, std::string& name, const std::shared_ptr<host::SpatialReference>& spatialReference,
    int32_t geometryType, const std::shared_ptr<host::VariantArray>& fields, bool addUniqueId) {
  try {
    DropExtension(folder, name, ".shp");
    auto def = std::make_shared<host::GeometryDef>();
    def->SetGeometryType(geometryType);
    def->SetSpatialReference(spatialReference);
    if (!ExistFileDir(folder)) {
      forms::MsgBox(std::string("Unable to create Feature Class:") + kCrLf + folder + " is not a valid workspace...",
                    forms::vbOKOnly, "Failed to Create Feature Class:");
      return nullptr;
    }
    auto workspace = host::Query<host::FeatureWorkspace>(host::ShapefileWorkspaceFactory().OpenFromFile(folder, 0));
    const auto callerFields = CallerFields(fields);
    std::vector<std::shared_ptr<host::Field>> own{ShapeField("", def)};
    // The limit is 10 because dBASE, which holds a shapefile's attributes, allows field names of
    // at most ten characters.
    if (addUniqueId) own.push_back(UniqueIdField(FreeFieldName("Unique_ID", 10, callerFields)));
    auto collection = Collect(own, callerFields);
    // A shapefile has no use for class identifiers, so both are null. The name "Shape" must match
    // the one that ShapeField gives.
    return workspace->CreateFeatureClass(name, collection, nullptr, nullptr, 1, "Shape", "");
  } catch (...) {
    HandleProcedureError(true, "CreateShapefileFeatureClass", kGeneralOperationsModule);
    return nullptr;
  }
}

std::shared_ptr<host::FeatureClass> CreateDatasetFeatureClass(
    const std::shared_ptr<host::FeatureDataset>& featureDataset, const std::string& name, int32_t featureType,
    int32_t& geometryType, const std::shared_ptr<host::VariantArray>& fields,
    const std::shared_ptr<host::IdentifierObject>& classId, const std::shared_ptr<host::IdentifierObject>& extensionId,
    const std::string& keyword) {
  try {
    if (!featureDataset || name.empty()) return nullptr;
    auto id = classId;
    // With false here, a line geometry type stays a line for feature type 1, where
    // CreateGDBFeatureClass would turn it into a polyline.
    if (!ApplyFeatureTypeRules(featureType, false, geometryType, id)) return nullptr;
    auto def = std::make_shared<host::GeometryDef>();
    def->SetGeometryType(geometryType);
    def->SetGridCount(1);
    // No extent or feature count is passed in, so the grid size is a fixed 10 and not worked out
    // by SpatialIndexGridSize.
    def->SetGridSize(0, 10);
    def->SetAvgNumPoints(2);
    def->SetHasM(false);
    def->SetHasZ(false);
    auto oid = NewField("Object_ID", host::field_type::OID);
    oid->SetAliasName("object identifier");
    auto collection = Collect({ShapeField("geometry", def), oid}, CallerFields(fields));
    return featureDataset->CreateFeatureClass(name, collection, id, extensionId, featureType,
                                              LastGeometryFieldName(*collection), keyword);
  } catch (...) {
    HandleProcedureError(true, "CreateDatasetFeatureClass", kGeneralOperationsModule);
    return nullptr;
  }
}

std::shared_ptr<host::FeatureClass> CreateInMemoryFeatureClass(const std::shared_ptr<host::ObjectArray>& geometries,
                                                               const std::shared_ptr<host::VariantArray>& values,
                                                               const std::shared_ptr<host::Field>& valueField) {
  try {
    // The first geometry sets the geometry type and spatial reference of the whole class, so the
    // others should agree with it.
    auto first = host::Query<host::Geometry>(geometries ? geometries->Element(0) : nullptr);
    auto def = std::make_shared<host::GeometryDef>();
    def->SetGeometryType(first->GeometryType());
    def->SetSpatialReference(first->SpatialReference());
    def->SetGridCount(1);
    def->SetGridSize(0, 10);
    def->SetAvgNumPoints(2);
    def->SetHasM(false);
    def->SetHasZ(false);

    auto workspace = host::Query<host::FeatureWorkspace>(
        host::InMemoryWorkspaceFactory().Create("", "inmemory", nullptr, 0)->Open());
    // Both are needed: values without a field, or a field without values, are ignored and the
    // features are numbered instead.
    const bool ownValues = values && valueField;
    // The caller's field is cloned so that the new class does not take over the caller's own
    // object.
    auto value = ownValues ? valueField->Clone() : NewField("Unique_ID", host::field_type::Integer);
    auto collection = Collect({ShapeField("geometry", def), value}, {});
    auto featureClass = workspace->CreateFeatureClass(
        "In_Memory", collection, std::make_shared<host::IdentifierObject>("esriGeoDatabase.Feature"), nullptr, 1,
        "Shape", "");
    // Looked up by name once, before the loop, so the code does not depend on where the field ends
    // up in the created class.
    const int32_t index = featureClass->FindField(value->Name());
    for (int32_t i = 0; i < geometries->Count(); ++i) {
      auto feature = featureClass->CreateFeature();
      // Each shape is a clone, so later changes to the caller's geometries do not reach the stored
      // features.
      feature->SetShape(host::Query<host::Geometry>(geometries->Element(i))->Clone());
      // Values are matched to geometries by position, so there must be one for each. Without
      // values, three geometries get 1, 2 and 3.
      feature->SetValue(index, ownValues ? values->Element(i) : host::Variant(i + 1));
      // The shape and value are written only by Store, so it has to follow both.
      feature->Store();
    }
    return featureClass;
  } catch (...) {
    HandleProcedureError(true, "CreateInMemoryFeatureClass", kGeneralOperationsModule);
    return nullptr;
  }
}

}  // namespace quarnel
