/*
 * Implements the recorded calls of the raster renderer and the checked storage of the unique-value
 * renderer. Access to a heading goes through At, and access to a class through ClassAt, which
 * calls At first, so a bad heading index is reported before the class index is looked at.
 */
#include "platform/host/render/Renderer.h"

#include "platform/host/CallLog.h"

namespace host {

void RasterRenderer::SetRaster(std::shared_ptr<host::Raster> raster) {
  raster_ = std::move(raster);
  RecordCall(ClassName(), "SetRaster");
}

void RasterRenderer::Update() { RecordCall(ClassName(), "Update"); }

// Added headings start with empty texts and no classes; shrinking drops the last headings together
// with their classes.
void UniqueValueRenderer::SetHeadingCount(int32_t count) {
  if (count < 0) throw Error(err::InvalidArgument, ClassName());
  headings_.resize(static_cast<size_t>(count));
}

void UniqueValueRenderer::SetClassCount(int32_t h, int32_t count) {
  if (count < 0) throw Error(err::InvalidArgument, ClassName());
  auto& classes = At(h).classes;
  size_t old = classes.size();
  classes.resize(static_cast<size_t>(count));
  // Only the added classes get a new symbol, one each: growing from 2 to 4 fills indexes 2 and 3
  // and leaves 0 and 1 as they were.
  for (size_t i = old; i < classes.size(); ++i) classes[i].symbol = std::make_shared<SimpleFillSymbol>();
}

UniqueValueRenderer::HeadingEntry& UniqueValueRenderer::At(int32_t h) {
  if (h < 0 || h >= HeadingCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  return headings_[static_cast<size_t>(h)];
}
const UniqueValueRenderer::HeadingEntry& UniqueValueRenderer::At(int32_t h) const {
  if (h < 0 || h >= HeadingCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  return headings_[static_cast<size_t>(h)];
}
UniqueValueRenderer::Class& UniqueValueRenderer::ClassAt(int32_t h, int32_t i) {
  auto& heading = At(h);
  if (i < 0 || i >= static_cast<int32_t>(heading.classes.size())) throw Error(err::SubscriptOutOfRange, ClassName());
  return heading.classes[static_cast<size_t>(i)];
}
const UniqueValueRenderer::Class& UniqueValueRenderer::ClassAt(int32_t h, int32_t i) const {
  const auto& heading = At(h);
  if (i < 0 || i >= static_cast<int32_t>(heading.classes.size())) throw Error(err::SubscriptOutOfRange, ClassName());
  return heading.classes[static_cast<size_t>(i)];
}

}  // namespace host
