/*
 * Forwards an added layer to the document's map and logs each call; a null layer is logged as
 * Nothing, then the map throws and the dirty flag stays unchanged.
 */
#include "platform/host/app/MapDocument.h"

#include "platform/host/CallLog.h"

namespace host {

std::shared_ptr<Map> MapDocument::Map(int32_t index) const {
  if (index != 0) throw Error(err::SubscriptOutOfRange, ClassName());
  return map_;
}

void MapDocument::AddLayer(std::shared_ptr<Layer> layer) {
  RecordCall(ClassName(), "AddLayer", layer ? layer->Name() : "Nothing");
  map_->AddLayer(std::move(layer));
  dirty_ = true;
}

void MapDocument::UpdateContents() { RecordCall(ClassName(), "UpdateContents"); }

void MapDocument::UpdateDocument() {
  RecordCall(ClassName(), "UpdateDocument");
  dirty_ = true;
}

}  // namespace host
