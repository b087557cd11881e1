/*
 * Builds colour ramps and uses a finished ramp to draw a raster on the map. A three-colour ramp is
 * two two-colour ramps joined at a shared middle colour, and the two public three-colour ramps are
 * the same three colours in opposite order. Adding a layer takes the ramp ready made, sets up the
 * renderer completely, and only then hands it to the layer and the layer to the document.
 */
#include "common/StretchedLayers.h"

#include "platform/host/app/Layer.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/render/ColorRamp.h"
#include "platform/host/render/Renderer.h"
#include "platform/host/render/RgbColor.h"

namespace quarnel {

std::shared_ptr<host::RgbColor> Rgb(int red, int green, int blue) {
  return std::make_shared<host::RgbColor>(red, green, blue);
}

std::shared_ptr<host::AlgorithmicColorRamp> TwoColorRamp(const std::shared_ptr<host::RgbColor>& from,
                                                         const std::shared_ptr<host::RgbColor>& to) {
  auto ramp = std::make_shared<host::AlgorithmicColorRamp>();
  ramp->SetAlgorithm(host::ramp_algorithm::Rgb);
  ramp->SetSize(130);
  ramp->SetFromColor(from);
  ramp->SetToColor(to);
  bool ok = false;
  ramp->CreateRamp(ok);
  return ramp;
}

namespace {
std::shared_ptr<host::MultipartColorRamp> ThreeColorRamp(const std::shared_ptr<host::RgbColor>& from,
                                                         const std::shared_ptr<host::RgbColor>& middle,
                                                         const std::shared_ptr<host::RgbColor>& to) {
  auto ramp = std::make_shared<host::MultipartColorRamp>();
  // The middle colour ends part 0 and begins part 1, so the colours meet without a jump at the
  // join.
  ramp->SetRamp(0, TwoColorRamp(from, middle));
  ramp->SetRamp(1, TwoColorRamp(middle, to));
  // Two parts of 130 colours each make 260; a change to the size in TwoColorRamp needs the
  // matching change here.
  ramp->SetSize(260);
  bool ok = false;
  ramp->CreateRamp(ok);
  return ramp;
}
}  // namespace

std::shared_ptr<host::MultipartColorRamp> GreenYellowRedRamp() {
  return ThreeColorRamp(Rgb(0, 140, 0), Rgb(255, 255, 200), Rgb(190, 0, 0));
}

std::shared_ptr<host::MultipartColorRamp> RedYellowGreenRamp() {
  return ThreeColorRamp(Rgb(190, 0, 0), Rgb(255, 255, 200), Rgb(0, 140, 0));
}

void AddStretchedLayer(const std::shared_ptr<host::MapDocument>& document,
                       const std::shared_ptr<host::RasterDataset>& dataset, const std::string& name,
                       int32_t stretchType, const std::shared_ptr<host::ColorRamp>& ramp) {
  auto layer = std::make_shared<host::RasterLayer>();
  layer->CreateFromDataset(dataset);
  layer->SetName(name);
  auto renderer = std::make_shared<host::StretchRenderer>();
  renderer->SetStretchType(stretchType);
  renderer->SetRaster(dataset->CreateDefaultRaster());
  // The renderer takes in its raster here, before the band and ramp are chosen; the second Update
  // below makes it take up those choices.
  renderer->Update();
  renderer->SetBandIndex(0);
  renderer->SetColorRamp(ramp);
  renderer->Update();
  layer->SetRenderer(renderer);
  document->AddLayer(layer);
  document->UpdateContents();
}

}  // namespace quarnel
