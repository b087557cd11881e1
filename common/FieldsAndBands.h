#pragma once
// Examining fields, workspaces, spatial references and raster bands for the
// tools' lists, attribute queries and pixel readers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {
class Dataset;
class Field;
class Fields;
class RasterBand;
class SpatialReference;
class Table;
class VariantArray;
}  // namespace host

namespace quarnel {

// Field-type mask bits.
inline constexpr int32_t kFieldText = 1;
inline constexpr int32_t kFieldNumeric = 2;  // small integer, long integer, single, double
inline constexpr int32_t kFieldDate = 4;
inline constexpr int32_t kFieldOID = 8;
inline constexpr int32_t kFieldGeometry = 16;
inline constexpr int32_t kFieldBlob = 32;
inline constexpr int32_t kFieldRaster = 64;
inline constexpr int32_t kFieldGUID = 128;
inline constexpr int32_t kFieldGlobalID = 256;
inline constexpr int32_t kFieldXML = 512;

// A new list of the fields whose type the mask selects, in field order. On an
// error (reported) the list as far as it was filled.
std::shared_ptr<host::VariantArray> ReturnFieldsByType(const std::shared_ptr<host::Fields>& fields, int32_t mask);

// True for small integer, long integer, single and double fields.
bool FieldIsNumeric(const std::shared_ptr<host::Field>& field);

// How queries on the dataset's workspace delimit field names: 1 double
// quotes, 2 square brackets, 4 none, 0 unknown (also on an error).
int32_t GetFieldNameBracket(const std::shared_ptr<host::Dataset>& dataset);

// The characters that open and close a field name in a query on the
// dataset's workspace; false (texts kept) on an error.
bool ReturnQueryStringPrefixSuffix(const std::shared_ptr<host::Dataset>& dataset, std::string& prefix,
                                   std::string& suffix);

// Both absent: true; one absent: false; else equal coordinate systems and
// equal XY precision.
bool CompareSpatialReferences(const std::shared_ptr<host::SpatialReference>& first,
                              const std::shared_ptr<host::SpatialReference>& second);

// The band's attribute table, or null when it has none; reports nothing.
std::shared_ptr<host::Table> ReturnBandAttributeTable(const std::shared_ptr<host::RasterBand>& band);

// The packed NoData mask of a pixel block (8 cells per byte, most significant
// bit first) as one flag per cell: true where the cell holds a value.
std::vector<bool> ConvertNoDataMaskToSomethingUseful(const std::vector<uint8_t>& mask);

}  // namespace quarnel
