// Filling a matrix from a table: one row per record, one column per listed
// numeric field. This is how saved mean-vector and covariance tables are
// read back.

#include "common/ErrorHandling.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "stats/Matrix_kel.h"

namespace quarnel {

namespace {

// OID counts as numeric, so a caller may list that field explicitly although the default list
// leaves it out.
bool IsNumericFieldType(int32_t type) {
  using namespace host::field_type;
  return type == SmallInteger || type == Integer || type == Single || type == Double || type == OID;
}

}  // namespace

// The matrix is replaced only by the last step, so a failure before it leaves the old contents in
// place. Failed checks explain themselves in strFailure; exceptions only clear booSucceed and are
// reported, leaving strFailure as it was.
void Matrix_kel::ExtractMatrixFromTable(const std::shared_ptr<os::Object>& pTable, bool booUseSelected,
                                        std::shared_ptr<host::LongArray>& pFieldIndices, bool& booSucceed,
                                        std::string& strFailure) {
  try {
    booSucceed = true;
    const auto standalone = host::TryQuery<host::StandaloneTable>(pTable);
    const std::shared_ptr<host::Table> table = standalone ? standalone->Table() : host::Query<host::Table>(pTable);
    if (!table) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
    const auto fields = table->Fields();
    // The default list goes back to the caller through the reference. It takes every field but the
    // OID whatever its type, so one text field in the table makes the type check below fail.
    if (!pFieldIndices) {
      pFieldIndices = std::make_shared<host::LongArray>();
      for (int32_t i = 0; i < fields->FieldCount(); ++i) {
        if (fields->Field(i)->Type() != host::field_type::OID) pFieldIndices->Insert(pFieldIndices->Count(), i);
      }
    }
    const int32_t c = pFieldIndices->Count();
    // All fields are checked before a cursor is opened. The range tests must come before the type
    // test, which looks the field up by its index.
    for (int32_t k = 0; k < c; ++k) {
      const int32_t f = pFieldIndices->Element(k);
      if (f >= fields->FieldCount()) {
        strFailure = "Field Index (" + std::to_string(f) + " higher than existing field count...";
        booSucceed = false;
        return;
      }
      if (f < 0) {
        strFailure = "Field Index (" + std::to_string(f) + " less than 0...";
        booSucceed = false;
        return;
      }
      if (!IsNumericFieldType(fields->Field(f)->Type())) {
        strFailure =
            "Field at Index (" + std::to_string(f) + " [" + fields->Field(f)->Name() + " is not a numeric field...";
        booSucceed = false;
        return;
      }
    }
    std::shared_ptr<host::RowCursor> cursor;
    int32_t r = 0;
    // Only a standalone table carries a selection; a bare table is accepted for reading all
    // records but raises an error here.
    if (booUseSelected) {
      if (!standalone)
        RaiseError(host::err::InterfaceNotSupported, os::StandardDescription(host::err::InterfaceNotSupported));
      const auto selection = standalone->Selection();
      cursor = selection->Search(nullptr, true);
      r = selection->Count();
    } else {
      cursor = table->Search(nullptr, true);
      r = table->RowCount(nullptr);
    }
    DoubleGrid values(r, c);
    int32_t j = 0;
    bool more = false;
    // The count fixes the grid's size before reading. If 5 are counted and a sixth record arrives,
    // j is already 5 and the loop stops before writing past the grid; if only 4 arrive, j ends at
    // 4 and the test after the loop fails.
    for (auto row = cursor->NextRow(); row; row = cursor->NextRow()) {
      // A table that delivers more or fewer records than it counts is not
      // read as if the missing rows were 0.
      if (j >= r) {
        more = true;
        break;
      }
      // Columns follow the order of the index list, not the order of fields in the table.
      for (int32_t k = 0; k < c; ++k) values(j, k) = row->Value(pFieldIndices->Element(k)).ToDouble();
      ++j;
    }
    if (more || j != r) {
      strFailure = "The table delivered " + std::string(more ? "more" : "fewer") + " records than the " +
                   std::to_string(r) + " it counts...";
      booSucceed = false;
      return;
    }
    SetMatrixArray(values);
  } catch (...) {
    booSucceed = false;
    HandleProcedureError(true, "ExtractMatrixFromTable", kMatrixKelModule);
  }
}

}  // namespace quarnel
