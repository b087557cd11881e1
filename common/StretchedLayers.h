#pragma once
// The layers the raster tools add to the map: a raster layer named after its
// output, drawn by a stretch renderer over a colour ramp.

#include <cstdint>
#include <memory>
#include <string>

namespace host {
class AlgorithmicColorRamp;
class ColorRamp;
class MapDocument;
class MultipartColorRamp;
class RasterDataset;
class RgbColor;
}  // namespace host

namespace quarnel {

std::shared_ptr<host::RgbColor> Rgb(int red, int green, int blue);

// 130 colours from `from` to `to`, created.
std::shared_ptr<host::AlgorithmicColorRamp> TwoColorRamp(const std::shared_ptr<host::RgbColor>& from,
                                                         const std::shared_ptr<host::RgbColor>& to);

// 260 colours: green (0, 140, 0) to pale yellow (255, 255, 200) to red
// (190, 0, 0), created.
std::shared_ptr<host::MultipartColorRamp> GreenYellowRedRamp();
// The same colours the other way round: red (190, 0, 0) to pale yellow to
// green (0, 140, 0), created.
std::shared_ptr<host::MultipartColorRamp> RedYellowGreenRamp();

// Adds the dataset as a layer named `name` with a stretch of `stretchType`
// over the ramp on band 0, then updates the table of contents.
void AddStretchedLayer(const std::shared_ptr<host::MapDocument>& document,
                       const std::shared_ptr<host::RasterDataset>& dataset, const std::string& name,
                       int32_t stretchType, const std::shared_ptr<host::ColorRamp>& ramp);

}  // namespace quarnel
