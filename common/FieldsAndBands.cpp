/*
 * Answers questions about fields, workspaces, spatial references and raster bands by asking the
 * host objects and reducing the reply to a list, a small code or a flag. Both field functions
 * classify types through the same table, so a change there alters the list contents and the
 * numeric test together. Nothing is kept between calls. Apart from the band table lookup, failures
 * are caught here and reported under a module name, and the caller gets a fallback value.
 */
#include "common/FieldsAndBands.h"

#include "common/ErrorHandling.h"
#include "common/ModuleNames.h"
#include "platform/host/Arrays.h"
#include "platform/host/data/Dataset.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"

namespace quarnel {

namespace {

// The mask bit that selects a field type code; 0 for codes outside the table.
int32_t BitOfFieldType(int32_t type) {
  switch (type) {
    case host::field_type::String:
      return kFieldText;
    case host::field_type::SmallInteger:
    case host::field_type::Integer:
    case host::field_type::Single:
    case host::field_type::Double:
      return kFieldNumeric;
    case host::field_type::Date:
      return kFieldDate;
    case host::field_type::OID:
      return kFieldOID;
    case host::field_type::Geometry:
      return kFieldGeometry;
    case host::field_type::Blob:
      return kFieldBlob;
    case host::field_type::Raster:
      return kFieldRaster;
    case host::field_type::GUID:
      return kFieldGUID;
    case host::field_type::GlobalID:
      return kFieldGlobalID;
    case host::field_type::XML:
      return kFieldXML;
    default:
      return 0;
  }
}

}  // namespace

std::shared_ptr<host::VariantArray> ReturnFieldsByType(const std::shared_ptr<host::Fields>& fields, int32_t mask) {
  auto list = host::VariantArray::Create();
  try {
    // Raised inside the try, so missing fields are reported like a host error and the caller still
    // gets an empty list, not null.
    if (!fields) RaiseError(host::err::ObjectNotSet, os::StandardDescription(host::err::ObjectNotSet));
    for (int32_t i = 0; i < fields->FieldCount(); ++i) {
      auto field = fields->Field(i);
      const int32_t bit = BitOfFieldType(field->Type());
      // A type outside the table has bit 0 and is left out even when every mask bit is set; a mask
      // of 3 picks text and numeric fields.
      if ((mask & bit) != 0) list->Add(host::Variant(field));
    }
  } catch (...) {
    HandleProcedureError(true, "ReturnFieldsByType", kGeneralOperationsModule);
  }
  return list;
}

bool FieldIsNumeric(const std::shared_ptr<host::Field>& field) {
  try {
    if (!field) RaiseError(host::err::ObjectNotSet, os::StandardDescription(host::err::ObjectNotSet));
    return BitOfFieldType(field->Type()) == kFieldNumeric;
  } catch (...) {
    HandleProcedureError(true, "FieldIsNumeric", kAmlFuncModule);
    return false;
  }
}

int32_t GetFieldNameBracket(const std::shared_ptr<host::Dataset>& dataset) {
  try {
    if (!dataset) RaiseError(host::err::ObjectNotSet, os::StandardDescription(host::err::ObjectNotSet));
    auto workspace = dataset->Workspace();
    if (!workspace) RaiseError(host::err::ObjectNotSet, os::StandardDescription(host::err::ObjectNotSet));
    switch (workspace->Type()) {
      case host::workspace_type::FileSystem:
        return 1;
      case host::workspace_type::LocalDatabase: {
        const std::string& path = workspace->PathName();
        // The size test comes first because size() - 4 would wrap round on a shorter path.
        if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".gdb") == 0) return 1;
        // In other local databases the answer depends on the dataset: rasters get 1, everything
        // else 2.
        if (host::TryQuery<host::RasterDataset>(dataset)) return 1;
        return 2;
      }
      case 2:
        return 4;
      default:
        return 0;
    }
  } catch (...) {
    HandleProcedureError(true, "GetFieldNameBracket", kGeneralOperationsModule);
    return 0;
  }
}

bool ReturnQueryStringPrefixSuffix(const std::shared_ptr<host::Dataset>& dataset, std::string& prefix,
                                   std::string& suffix) {
  try {
    if (!dataset) RaiseError(host::err::ObjectNotSet, os::StandardDescription(host::err::ObjectNotSet));
    auto workspace = dataset->Workspace();
    if (!workspace) RaiseError(host::err::ObjectNotSet, os::StandardDescription(host::err::ObjectNotSet));
    auto syntax = workspace->SqlSyntax();
    prefix = syntax->SpecialCharacter(3);
    suffix = syntax->SpecialCharacter(4);
    return true;
  } catch (...) {
    HandleProcedureError(true, "ReturnQueryStringPrefixSuffix", kGeneralOperationsModule);
    return false;
  }
}

bool CompareSpatialReferences(const std::shared_ptr<host::SpatialReference>& first,
                              const std::shared_ptr<host::SpatialReference>& second) {
  try {
    if (!first && !second) return true;
    if (!first || !second) return false;
    // Both pointers are set from here on, which the dereferences rely on; precision is compared
    // only once the coordinate systems agree.
    if (!first->IsEqual(*second)) return false;
    return first->IsXYPrecisionEqual(*second);
  } catch (...) {
    HandleProcedureError(true, "CompareSpatialReferences", kGeneralOperationsModule);
    return false;
  }
}

std::shared_ptr<host::Table> ReturnBandAttributeTable(const std::shared_ptr<host::RasterBand>& band) {
  try {
    // A missing band, a band without a table and a failed read all come back as null, so the
    // caller cannot tell them apart.
    if (!band) return nullptr;
    return band->AttributeTable();
  } catch (...) {
    return nullptr;
  }
}

std::vector<bool> ConvertNoDataMaskToSomethingUseful(const std::vector<uint8_t>& mask) {
  try {
    std::vector<bool> cells(mask.size() * 8);
    for (std::size_t i = 0; i < mask.size(); ++i) {
      // Cell k of byte i lands at 8 * i + k, read from the top bit down: byte 0xA0 (10100000) sets
      // cells 0 and 2 of its eight. The result covers whole bytes, so a block whose cell count is
      // no multiple of 8 ends in padding flags.
      for (int k = 0; k < 8; ++k) cells[8 * i + k] = (mask[i] >> (7 - k)) & 1;
    }
    return cells;
  } catch (...) {
    HandleProcedureError(true, "ConvertNoDataMaskToSomethingUseful", kQuarnFunctionsModule);
    return {};
  }
}

}  // namespace quarnel
