/*
 * Offers the map's stand-alone tables as mean vectors and covariance matrices, and checks the pair
 * chosen from them. Both steps rest on one survey of a table's fields, which counts the numeric
 * ones and collects the names of the rest. Filling the lists judges each table alone; whether two
 * tables belong together is tested only in the later check. That check gathers every problem into
 * one text and shows it in a modal viewer. The vectors and list boxes are filled side by side, so
 * a row number is valid as an index into its vector.
 */
#include "tools/mahalanobis/shared/StatisticsTableChoice.h"

#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "common/Layers.h"
#include "common/TextHelpers.h"
#include "platform/forms/Lists.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "platform/os/Locale.h"
#include "ui/report/frmReportDialog.h"

namespace quarnel {
namespace {

std::string TableChoiceCounted(int32_t n) { return os::FormatNumber(n, "#,##0"); }

// A table's fields other than its object identifier: how many are numeric,
// and the names of the others ("     --> a, b").
struct FieldSurvey {
  int32_t numeric = 0;
  std::string others;
};

FieldSurvey SurveyFields(const host::Table& table) {
  FieldSurvey survey;
  const auto fields = table.Fields();
  for (int32_t i = 0; i < fields->FieldCount(); ++i) {
    const auto field = fields->Field(i);
    // The identifier is skipped before the numeric test, so it counts neither as a column of the
    // matrix nor as a field that spoils the table.
    if (field->Type() == host::field_type::OID) continue;
    if (FieldIsNumeric(field)) {
      ++survey.numeric;
    } else {
      // The first name brings the arrow and later ones a comma, so an empty string means that the
      // table has no unfit field. Both callers test for that.
      survey.others += (survey.others.empty() ? "     --> " : ", ") + field->Name();
    }
  }
  return survey;
}

// The message of a pair that does not fit, or "".
std::string StatisticsTableProblems(const host::StandaloneTable& means, const host::StandaloneTable& covariance) {
  const auto meanTable = means.Table();
  const auto covarianceTable = covariance.Table();
  // Raised as an error instead of being reported as a problem, since the row counts below need
  // both tables.
  if (!meanTable || !covarianceTable) RaiseError(host::err::ObjectNotSet, "A statistics table has no data");
  const int32_t meanRows = meanTable->RowCount(nullptr);
  const int32_t covarianceRows = covarianceTable->RowCount(nullptr);
  const FieldSurvey m = SurveyFields(*meanTable);
  const FieldSurvey c = SurveyFields(*covarianceTable);
  std::string problems;
  if (!m.others.empty())
    problems +=
        "  --> The following field(s) in your Mean Vector are non-numeric:" + std::string(kCrLf) + m.others + kCrLf;
  if (!c.others.empty()) {
    problems += "  --> The following field(s) in your Covariance Matrix are non-numeric:" + std::string(kCrLf) +
                c.others + kCrLf;
  }
  // For p variables the mean vector has p rows and the covariance matrix p rows and p numeric
  // columns. The column count is the common measure: means with 3 rows against a covariance of 4
  // by 4 fail here, while the next test passes. Each test adds its own line, so the user sees all
  // the problems at once.
  if (meanRows != c.numeric) {
    problems += "  --> The number of rows in your Mean Vector (" + TableChoiceCounted(meanRows) +
                ") is not equal to the number of columns in your Covariance Matrix (" + TableChoiceCounted(c.numeric) +
                ")" + kCrLf;
  }
  if (covarianceRows != c.numeric) {
    problems += "  --> The number of rows in your Covariance Matrix (" + TableChoiceCounted(covarianceRows) +
                ") is not equal to the number of columns in your Covariance Matrix (" + TableChoiceCounted(c.numeric) +
                ")" + kCrLf;
  }
  if (m.numeric != 1) {
    problems += "  --> Your Mean Vector has " + TableChoiceCounted(m.numeric) +
                " non-OID columns.  There should only be 1 non-OID column." + kCrLf;
  }
  if (problems.empty()) return "";
  return "Problem - Incompatible Mean Vector and Covariance Matrices:" + std::string(kCrLf) + problems;
}

}  // namespace

void FillStatisticsTableLists(const std::shared_ptr<host::Map>& map, StandaloneTables& means, forms::ListBox& meanList,
                              StandaloneTables& covariances, forms::ListBox& covarianceList) {
  const auto tables = ReturnLayersByType(map, kLayerTable);
  // Each vector is emptied together with its list box, as a leftover on one side would shift the
  // rows against the layers behind them.
  means.clear();
  covariances.clear();
  meanList.Clear();
  covarianceList.Clear();
  for (const host::Variant& element : tables->Elements()) {
    const auto standalone = element.As<host::StandaloneTable>();
    const auto table = standalone ? standalone->Table() : nullptr;
    // Elements that are not stand-alone tables, or have no data behind them, are left out without
    // a message.
    if (!table) continue;
    const FieldSurvey survey = SurveyFields(*table);
    if (!survey.others.empty()) continue;
    const int32_t rows = table->RowCount(nullptr);
    // The two tests are independent: a table with one numeric field and a single row is both a
    // mean vector and a 1 by 1 covariance matrix, and enters both lists.
    if (survey.numeric == 1) {
      means.push_back(standalone);
      // The size is read after the push, so the numbers start at 1 and the entry "3]" stands at
      // list row 2.
      meanList.AddItem(std::to_string(means.size()) + "]  " + standalone->Name());
    }
    if (rows == survey.numeric) {
      covariances.push_back(standalone);
      covarianceList.AddItem(std::to_string(covariances.size()) + "]  " + standalone->Name());
    }
  }
  meanList.SetListIndex(-1);
  covarianceList.SetListIndex(-1);
}

// Needed although the lists are filtered, because they never compare two tables: a mean vector of
// 3 rows and a 4 by 4 covariance matrix can both be offered and chosen. The viewer is modal, so
// true is returned only once the user has closed it.
bool RefuseUnfitStatisticsTables(const host::StandaloneTable& means, const host::StandaloneTable& covariance) {
  const std::string problems = StatisticsTableProblems(means, covariance);
  if (problems.empty()) return false;
  auto viewer = forms::MakeForm<frmReportDialog>();
  viewer->txtReport.SetText(problems);
  viewer->txtReport.SetLocked(false);
  viewer->SetCaption(" Problems with Specified Statistical Matrices:");
  viewer->Show(forms::vbModal);
  return true;
}

}  // namespace quarnel
