/*
 * Composes the closing report of an export as RTF text. The constructor starts the section on
 * output tables, AddTable extends it for each table written, and SetColumns fills the section on
 * fields, so these calls must come before Text. Text then puts the request's layers and options
 * first, follows them with the stored sections and adds the elapsed time. Layer names, field
 * names, values and paths go through Esc before they join the markup.
 */
#include "tools/export_r/ExportReport.h"

#include "common/ElapsedTime.h"
#include "common/TextHelpers.h"
#include "platform/forms/RichText.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/host/data/table/Field.h"
#include "platform/os/Locale.h"
#include "tools/export_r/ExportCategories.h"
#include "tools/export_r/ExportRequest.h"

namespace quarnel {
namespace {

// Backslashes and braces are markup in RTF, so a path or label containing them would otherwise be
// read as control words or groups.
std::string Esc(const std::string& text) { return forms::RtfEscape(text); }

// A missing layer gives empty text, so an incomplete row can still be reported.
std::string LayerName(const std::shared_ptr<host::FeatureLayer>& layer) { return layer ? layer->Name() : ""; }
std::string FieldName(const std::shared_ptr<host::Field>& field) { return field ? field->Name() : ""; }

// A null attribute value is shown as blank.
std::string ValueText(const host::Variant& value) { return value.IsNull() ? "" : value.ToString(); }

}  // namespace

ExportReport::ExportReport(const ExportRequest& request, std::vector<std::string> attributeFieldNames)
    : request_(request), fieldNames_(std::move(attributeFieldNames)) {
  // Holds only the heading at first, and AddTable appends to it in the order of its calls.
  tables_ = request.Format == kCommaDelimitedFormat
                ? std::string("\\par \\b Output Tables:\\b0    [Comma-delimited text format, *.csv]") + kCrLf
                : std::string("\\par \\b Output Tables:\\b0    [dBASE format, *.dbf]") + kCrLf;
}

void ExportReport::SetColumns(const std::vector<std::string>& columns) {
  fields_ = std::string("\\par \\b All tables contain the following attribute fields:\\b0 ") + kCrLf;
  // k runs on across both loops, so columns must be in the order of ExportColumnNames. With two
  // rasters and one feature row, columns 0 and 1 go to the rasters and column 2 to the feature
  // row. Too few columns make at() throw.
  size_t k = 0;
  for (const auto& raster : request_.Rasters)
    fields_ +=
        "\\par \\pard   --> [" + Esc(columns.at(k++)) + "], From Data Source '" + Esc(raster.Label) + "'" + kCrLf;
  for (const auto& row : request_.FeatureRows)
    fields_ += "\\par \\pard   --> [" + Esc(columns.at(k++)) + "], From Data Source '" + Esc(LayerName(row.Layer)) +
               "',  Field = [" + Esc(FieldName(row.Field)) + "]" + kCrLf;
}

void ExportReport::AddTable(const CategoryRecord& record) {
  // Text reads this flag to decide whether to say that nothing was exported.
  anyTable_ = true;
  tables_ += "\\par   Slope Class Value = \\b " + Esc(ValueText(record.Value)) + "\\b0" + kCrLf;
  // Names and values are paired by position, and the shorter of the two lists sets the end.
  for (size_t i = 0; i < fieldNames_.size() && i < record.RowValues.size(); ++i)
    tables_ += "\\par        aka [" + Esc(fieldNames_[i]) + "] = " + Esc(ValueText(record.RowValues[i])) + kCrLf;
  tables_ += "\\par       Saved To " + Esc(record.TablePath) + kCrLf;
  tables_ += std::string("\\par ") + kCrLf;
}

// Needs a template band, which is used without a test. Nothing stored is changed, so the text can
// be made again with other times.
std::string ExportReport::Text(const os::DateTime& began, const os::DateTime& completed) const {
  auto props = request_.TemplateBand->Properties();
  auto sr = props->SpatialReference();
  const host::PixelPair cell = props->MeanCellSize();
  std::string r;
  auto line = [&](const std::string& text) { r += text + kCrLf; };
  // The group opened by the first brace stays open through the whole report and is closed by the
  // last "\\par }".
  line(
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 "
      "MS Sans Serif;}}");
  line("\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs16 -- Function Complete --\\b0 ");
  // An export of nothing is no success: it wrote no table.
  if (!anyTable_)
    line(
        "\\par \\b No cell was exported: no cell of a category holds data in every layer, so no table was "
        "written.\\b0 ");
  // \pard resets the paragraph format, which ends the centring that \qc began for the title.
  line("\\par \\pard ");
  line("\\par \\b Initial Categorical Raster Layer:\\b0 ");
  line("\\par   --> Layer = " + Esc(request_.TemplateLabel));
  // A template without a spatial-reference object counts as unknown.
  line("\\par   --> Spatial Reference = " + Esc(sr ? sr->Name() : "Unknown"));
  line("\\par   --> Cell Size:  X = " + os::FormatGeneral(cell.X) + ", Y = " + os::FormatGeneral(cell.Y));
  line("\\par   --> Raster Size:  " + std::to_string(props->Width()) + " Columns, " + std::to_string(props->Height()) +
       " Rows");
  line("\\par ");
  line("\\par \\b Rasters Layers Included:\\b0 ");
  if (request_.Rasters.empty()) line("\\par   --> None...");
  for (size_t k = 0; k < request_.Rasters.size(); ++k)
    line("\\par   " + std::to_string(k + 1) + "] " + Esc(request_.Rasters[k].Label));
  line("\\par ");
  line("\\par \\b Feature Layers Included:\\b0 ");
  if (request_.FeatureRows.empty()) line("\\par   --> None...");
  for (size_t k = 0; k < request_.FeatureRows.size(); ++k)
    line("\\par   " + std::to_string(k + 1) + "] " + Esc(LayerName(request_.FeatureRows[k].Layer)) +
         ",  Attribute Field = [" + Esc(FieldName(request_.FeatureRows[k].Field)) + "]");
  line("\\par ");
  line(std::string("\\par \\b Option to Clip Data to Polygon Layer: ") + (request_.Clip ? "TRUE" : "FALSE") + "\\b0 ");
  if (request_.Clip) line("\\par   --> Clip Layer = '" + Esc(LayerName(request_.ClipLayer)) + "'");
  line("\\par ");
  // Appended directly, because both sections already carry their own line ends.
  r += tables_;
  r += fields_;
  // Without a path for the combined raster the whole section is left out.
  if (!combined_.empty()) {
    line("\\par ");
    line("\\par \\b Combined Multi-Band Raster:\\b0 ");
    line("\\par   --> Saved To " + Esc(combined_));
  }
  line("\\par ");
  line("\\par --------------------------- \\par ");
  r += ReturnTimeElapsedRTF(began, completed, 7);
  line("\\par }");
  line(" ");
  return r;
}

}  // namespace quarnel
