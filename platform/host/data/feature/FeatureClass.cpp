/*
 * Creates and fetches features through the row calls of Table; the static casts rely on those
 * calls handing back Feature objects.
 */
#include "platform/host/data/feature/FeatureClass.h"

#include <algorithm>

#include "platform/host/data/table/Row.h"

namespace host {

std::shared_ptr<Row> FeatureClass::NewRow(int64_t oid) {
  auto feature = std::make_shared<Feature>(shared_from_this(), oid);
  // Synthetic fields get no stored value: seven fields, two of them synthetic, give five nulls.
  // The clamp avoids a negative size.
  feature->Values().assign(std::max(0, fields_->FieldCount() - SyntheticFieldCount()), Variant::Null());
  return feature;
}

std::shared_ptr<Feature> FeatureClass::CreateFeatureBuffer() { return std::static_pointer_cast<Feature>(NewRow(-1)); }

std::shared_ptr<Feature> FeatureClass::CreateFeature() { return std::static_pointer_cast<Feature>(CreateRow()); }

std::shared_ptr<Feature> FeatureClass::GetFeature(int32_t oid) {
  return std::static_pointer_cast<Feature>(GetRow(oid));
}

}  // namespace host
