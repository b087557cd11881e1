/*
 * Turns a statistics matrix into a saved table and shows it to the user. CreateTables chooses the
 * number format, builds the field list and hands both to the general table maker, with a callback
 * that writes the rows. After that succeeds, the table joins the document's focus map and gets a
 * window. The report string grows along the way: in the matrix layout it is filled while the
 * fields are named, in the mean-vector layout while the rows are written.
 */
#include "tools/mahalanobis/shared/StatisticsTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ErrorHandling.h"
#include "common/Tables.h"
#include "common/TextHelpers.h"
#include "common/UniqueNames.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/app/TableWindow.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "stats/Matrix_kel.h"
#include "tools/mahalanobis/shared/MahalFunctionsModule.h"

namespace quarnel {

namespace {

// A double carries any decimal number of up to 15 significant digits there and back unchanged, so
// this is the precision the text format of a dBASE field has to keep.
constexpr int32_t kSignificantDigits = 15;
constexpr int32_t kDbaseWidthLimit = 255;
// What the geodatabases are given; they store doubles whatever the width.
constexpr int32_t kGeodatabasePrecision = 16;
constexpr int32_t kGeodatabaseScale = 8;

// The decimal exponent of the value rounded to 15 significant digits.
int32_t DecimalExponent(double value) {
  // Reads the exponent from the printed number, so that rounding is already included.
  // 999.9999999999999 prints as 1.00000000000000e+03 and gives 3, where the unrounded value would
  // give 2 and leave one whole digit too few.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, std::fabs(value));
  const char* e = std::strchr(buffer, 'e');
  return e ? std::atoi(e + 1) : 0;
}

std::shared_ptr<host::Field> DoubleField(const std::string& name, int32_t precision, int32_t scale) {
  auto field = std::make_shared<host::Field>();
  field->SetName(name);
  field->SetType(host::field_type::Double);
  field->SetPrecision(precision);
  field->SetScale(scale);
  return field;
}

// Lists the elements row by row. Without a grid the list is empty, and DbaseNumberFormatFor then
// returns its smallest format, width 3 with 1 decimal.
std::vector<double> Elements(const Matrix_kel& matrix) {
  std::vector<double> values;
  if (const auto grid = matrix.MatrixArray()) {
    for (int32_t r = 0; r < grid->Rows(); ++r)
      for (int32_t c = 0; c < grid->Columns(); ++c) values.push_back((*grid)(r, c));
  }
  return values;
}

// i counts from 1. When the list of names is too short, the variable is called by its number, such
// as "Var_3".
std::string VariableName(const std::vector<std::string>& names, int32_t i) {
  return i <= static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(i - 1)] : "Var_" + std::to_string(i);
}

// The rows of the matrix into the new table, one buffered cursor, flushed once.
void WriteRows(host::Table& table, const Matrix_kel& matrix, const std::vector<std::string>& fieldNames,
               bool meanVectorLayout, const std::vector<std::string>& variableNames, std::string& report) {
  // Positions are looked up in the finished table, as it holds an object identifier beside the
  // matrix fields and a column number is therefore no field index.
  std::vector<int32_t> indexes;
  for (const std::string& name : fieldNames) indexes.push_back(table.FindField(name));
  // One buffer serves all rows. Every matrix column is set again before each insert, so no value
  // of the row before is left in it.
  auto buffer = table.CreateRowBuffer();
  auto cursor = table.Insert(true);
  for (int32_t r = 1; r <= matrix.Rows(); ++r) {
    for (int32_t c = 1; c <= matrix.Columns(); ++c) {
      int32_t failure = 0;
      const double value = matrix.ReturnCellValue(r, c, failure);
      buffer->SetValue(indexes[static_cast<size_t>(c - 1)], host::Variant(value));
    }
    // Only this layout reports rows here, since its single field says nothing about variables; the
    // matrix layout has named them already along with their fields.
    if (meanVectorLayout) {
      report += "  --> Variable '" + VariableName(variableNames, r) + "': Stored in Row " + std::to_string(r) +
                " (OID = " + std::to_string(r - 1) + ")..." + kCrLf;
    }
    cursor->InsertRow(buffer);
  }
  cursor->Flush();
}

}  // namespace

DbaseNumberFormat DbaseNumberFormatFor(const std::vector<double>& values) {
  bool negative = false;
  int32_t integerDigits = 1;
  int32_t decimals = 1;
  for (double v : values) {
    // Zero fits any format, and infinities or NaN have no exponent to measure.
    if (v == 0 || !std::isfinite(v)) continue;
    negative = negative || v < 0;
    const int32_t exponent = DecimalExponent(v);
    integerDigits = std::max(integerDigits, exponent + 1);
    decimals = std::max(decimals, kSignificantDigits - 1 - exponent);
  }
  DbaseNumberFormat format;
  const int32_t fixedPart = (negative ? 1 : 0) + integerDigits + 1;  // sign, whole digits, point
  // The decimals give way first when the width would pass 255, but never below one. A lone 1e-300
  // asks for 314 decimals and gets 253, as its whole digit and the point take 2 places.
  format.decimals = std::max(1, std::min(decimals, kDbaseWidthLimit - fixedPart));
  format.width = std::min(kDbaseWidthLimit, fixedPart + format.decimals);
  return format;
}

std::shared_ptr<host::Table> CreateTables(const Matrix_kel& matrix, bool meanVectorLayout, std::string path,
                                          std::string name, int32_t kind, const std::string& label,
                                          const std::shared_ptr<host::MapDocument>& document,
                                          const std::shared_ptr<host::Application>& application, std::string& report,
                                          const std::vector<std::string>& variableNames) {
  try {
    // Whatever the caller had in report is lost, so each table needs its own string or a copy
    // taken in between.
    report.clear();
    int32_t precision = kGeodatabasePrecision;
    int32_t scale = kGeodatabaseScale;
    // Only a dBASE table in a folder stores its numbers as text of fixed width, so only there is
    // the format measured from the values.
    if (kind == kKindFolder) {
      const DbaseNumberFormat format = DbaseNumberFormatFor(Elements(matrix));
      precision = format.width;
      scale = format.decimals;
    }
    auto fields = std::make_shared<host::VariantArray>();
    std::vector<std::string> fieldNames;
    // The mean-vector layout makes one field and so expects a matrix of one column; WriteRows
    // picks the field by column number.
    if (meanVectorLayout) {
      fields->Add(host::Variant(DoubleField("Means", precision, scale)));
      fieldNames.push_back("Means");
    } else {
      auto taken = std::make_shared<host::StringArray>();
      // Fields are made for the number of rows, while WriteRows picks them by column, so this
      // layout needs a square matrix.
      for (int32_t i = 1; i <= matrix.Rows(); ++i) {
        const std::string variable = VariableName(variableNames, i);
        // taken holds the names already given in this table. Each new name must be added before
        // the next variable is named, or two variables shortened to the same text could end up
        // with one field name.
        const std::string fieldName = ReturnDBASEFieldName(variable, host::Variant(taken));
        fields->Add(host::Variant(DoubleField(fieldName, precision, scale)));
        fieldNames.push_back(fieldName);
        taken->Add(fieldName);
        report += "  --> Variable '" + variable + "': Field Name [" + fieldName + "] and Row " + std::to_string(i) +
                  " (OID = " + std::to_string(i - 1) + ")..." + kCrLf;
      }
    }

    // Keeps the report as it stood before any row was written. The callback starts from this copy,
    // so running it again would not list the variables twice.
    const std::string layout = report;
    auto table = CreateGeneralTableMahal(path, name, kind, fields, "Specify Name for " + label + " Table:", false,
                                         [&](host::Table& made) {
                                           report = layout;
                                           WriteRows(made, matrix, fieldNames, meanVectorLayout, variableNames, report);
                                         });
    // Leaves before the map or a window is touched, so the document stays as it was.
    if (!table) {
      forms::MsgBox("Failed to create " + label + " Table!" + kCrLf + "Bailing out...");
      return nullptr;
    }

    auto standalone = std::make_shared<host::StandaloneTable>();
    // The stand-alone table wraps the written one and must have it before the window and the map
    // receive the wrapper.
    standalone->Create(table);
    auto window = std::make_shared<host::TableWindow>();
    window->SetTable(standalone);
    window->SetApplication(application);
    window->SetSelectionAction(2);
    window->SetShowAliasNames(true);
    window->SetFieldOrder(0);
    window->Show(true);
    document->FocusMap()->AddStandaloneTable(standalone);
    document->UpdateContents();
    return table;
  } catch (...) {
    HandleProcedureError(false, "CreateTables", kMahalFunctionsPath);
  }
  return nullptr;
}

}  // namespace quarnel
