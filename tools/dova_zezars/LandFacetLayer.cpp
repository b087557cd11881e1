/*
 * Turns a finished land-facet raster into a map layer with one named colour for each class. The
 * class names are first written into the raster's attribute table, and the unique-value renderer
 * is then keyed on that same text field, so the table pass has to come before the renderer. The
 * values collected in that pass also decide the palette and the order of the classes. A raster
 * without an attribute table gets a stretched layer instead. Intermediate values are recorded in
 * LandFacetState along the way.
 */
#include "tools/dova_zezars/LandFacetLayer.h"

#include <algorithm>
#include <vector>

#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "common/StretchedLayers.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/render/Renderer.h"
#include "platform/host/render/RgbColor.h"
#include "platform/os/Locale.h"
#include "tools/dova_zezars/LandFacetFunctions.h"
#include "tools/dova_zezars/LandFacetState.h"

namespace quarnel {
namespace {

// Row n - 1 holds the colours for a largest value of n. The rest of each row is zero-filled, so a
// lookup must keep the value at or below n.
const std::array<int32_t, 3> kPalettes[5][5] = {
    {{34, 102, 51}},
    {{69, 117, 181}, {214, 47, 39}},
    {{69, 117, 181}, {255, 255, 191}, {214, 47, 39}},
    {{194, 82, 60}, {247, 215, 7}, {14, 196, 65}, {11, 44, 122}},
    {{194, 82, 60}, {240, 180, 17}, {123, 237, 0}, {27, 168, 124}, {11, 44, 122}},
};

// The rounded steps can overshoot a channel: with 96 classes the red step 145 / 96 rounds to 2,
// and class 96 would reach 69 + 95 * 2 = 259, held here to 255.
int32_t Channel(double value) { return static_cast<int32_t>(std::clamp(value, 0.0, 255.0)); }

std::string LabelOf(int32_t value) { return "Land Facet " + std::to_string(value); }

int32_t ValueOf(host::Row& row, int32_t index) { return os::CLng(row.Value(index).ToDouble()); }

}  // namespace

// Up to five, the colour comes from the table; otherwise it moves in whole steps from (69, 117,
// 181). For a largest value of 10 the steps are 14 (14.5 rounded half to even), -7 and -14, so
// class 10 gets (195, 54, 55).
std::array<int32_t, 3> LandFacetColor(int32_t value, int32_t largest) {
  if (largest >= 1 && largest <= 5 && value >= 1 && value <= largest) return kPalettes[largest - 1][value - 1];
  const int32_t n = std::max(largest, 1);
  const double dR = os::RoundHalfEven(145.0 / n), dG = os::RoundHalfEven(-70.0 / n), dB = os::RoundHalfEven(-142.0 / n);
  const double steps = value - 1.0;
  return {Channel(69 + steps * dR), Channel(117 + steps * dG), Channel(181 + steps * dB)};
}

void AddLandFacetLayer(const std::shared_ptr<host::MapDocument>& document, host::StatusBar& statusBar,
                       const std::shared_ptr<host::RasterDataset>& dataset, const std::string& name,
                       LandFacetState& s) {
  statusBar.SetMessage(0, "Updating Land Facet Table...");
  auto band = dataset->Item(0);
  auto table = ReturnBandAttributeTable(band);
  // Without a table there are no rows to name, so the function ends here and the class values in
  // the state stay untouched.
  if (!table) {
    AddStretchedLayer(document, dataset, name, 0, RedYellowGreenRamp());
    s.Hold("pStretchRen");
    s.Hold("pMultiRamp");
    return;
  }
  s.Hold("pTable");
  auto field = std::make_shared<host::Field>();
  field->SetName("Dova_Zezar");
  field->SetType(host::field_type::String);
  field->SetLength(50);
  table->AddField(field);
  s.Hold("pNameField");
  // Looked up after AddField, since the new field has no index before it.
  const int32_t valueIndex = table->FindField("VALUE");
  const int32_t nameIndex = table->FindField("Dova_Zezar");
  if (valueIndex < 0)
    RaiseError(host::err::ObjectNotSet, "The land-facet raster's attribute table has no VALUE field",
               kLandFacetFunctionsSource);
  s.lngValueIndex = valueIndex;
  s.lngNameIndex = nameIndex;
  std::vector<int32_t> values;
  {
    auto cursor = table->Update(nullptr, false);
    s.Hold("pRastTableCursor");
    // The values are kept in cursor order, which later becomes the class order.
    for (auto row = cursor->NextRow(); row; row = cursor->NextRow()) {
      const int32_t value = ValueOf(*row, valueIndex);
      s.lngValue = value;
      s.lngOID = row->OID();
      row->SetValue(nameIndex, host::Variant(LabelOf(value)));
      cursor->UpdateRow(row);
      values.push_back(value);
    }
    // The cursor's pending rows are flushed, and its pointer released at the end of the block,
    // before the table itself is flushed.
    cursor->Flush();
  }
  table->Flush();

  auto layer = std::make_shared<host::RasterLayer>();
  layer->CreateFromDataset(dataset);
  layer->SetName(name);
  s.Hold("pLandFacetLayer");
  const int32_t count = static_cast<int32_t>(values.size());
  s.NumOfValues = count;
  // The largest value, not the number of classes, picks the colours: values 1, 2 and 7 make three
  // classes but use the stepped colours for 7.
  const int32_t largest = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
  // Records the steps for the state only. The arithmetic repeats LandFacetColor's, so the two must
  // change together.
  if (largest > 5 || largest < 1) {
    const int32_t n = std::max(largest, 1);
    s.lngRedStart = 69;
    s.lngGreenStart = 117;
    s.lngBlueStart = 181;
    s.lngRedInterval = static_cast<int64_t>(os::RoundHalfEven(145.0 / n));
    s.lngGreenInterval = static_cast<int64_t>(os::RoundHalfEven(-70.0 / n));
    s.lngBlueInterval = static_cast<int64_t>(os::RoundHalfEven(-142.0 / n));
    const auto last = LandFacetColor(n, n);
    s.lngRedEnd = last[0];
    s.lngGreenEnd = last[1];
    s.lngBlueEnd = last[2];
  }

  auto renderer = std::make_shared<host::UniqueValueRenderer>();
  renderer->SetRaster(layer->Raster());
  renderer->Update();
  renderer->SetHeadingCount(1);
  renderer->SetHeading(0, "Land Facets");
  renderer->SetClassCount(0, count);
  renderer->SetField(0, "Dova_Zezar");
  s.Hold("pUVRen");
  // Classes are numbered by their place in the table, whatever its object
  // identifiers.
  for (int32_t i = 0; i < count; ++i) {
    // Coloured by class value rather than position, so with values 1 and 3 facet 3 keeps the third
    // colour of its row even though 2 is absent.
    const auto rgb = LandFacetColor(values[i], largest);
    auto symbol = std::make_shared<host::SimpleFillSymbol>();
    symbol->SetColor(std::make_shared<host::RgbColor>(rgb[0], rgb[1], rgb[2]));
    // Must be the exact text written to the field above, because the renderer matches its classes
    // on that field.
    renderer->SetValue(0, i, LabelOf(values[i]));
    renderer->SetLabel(0, i, LabelOf(values[i]));
    renderer->SetSymbol(0, i, symbol);
  }
  renderer->Update();
  layer->SetRenderer(renderer);
  // Added last, so an error while the classes are being built leaves the map without a half-made
  // layer.
  document->FocusMap()->AddLayer(layer);
  s.Hold("pFSymbol");
  s.Hold("pColor");
}

}  // namespace quarnel
