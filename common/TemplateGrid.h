#pragma once
// Bringing layers onto a template raster's exact grid: the analysis settings
// every operator of such a pass gets, and the alignment of one input.

#include <memory>

namespace os {
class Object;
}
namespace host {
class AnalysisEnvironment;
class Envelope;
class FeatureClass;
class Raster;
class RasterBand;
class RasterMathOperator;
class SpatialReference;
class TransformationOperator;
}  // namespace host

namespace quarnel {

bool IsFloatBand(const std::shared_ptr<host::RasterBand>& band);

// The template's spatial reference, the template raster itself as cell size
// (so that cells that are not square keep their width and height) and snap
// raster, and its extent shrunk by a tenth of a cell on every side; a mask
// when one is set.
struct TemplateGridSettings {
  explicit TemplateGridSettings(const std::shared_ptr<host::RasterBand>& templateBand);
  void ApplyTo(host::AnalysisEnvironment& op) const;

  std::shared_ptr<host::SpatialReference> sr;
  std::shared_ptr<host::Raster> templateRaster;
  std::shared_ptr<host::Envelope> shrunkExtent;
  std::shared_ptr<host::FeatureClass> mask;
};

// An input's values on the template's grid, unchanged. Resample keeps the
// input's type and every value of it (4294967295 in a UInt32 band,
// -2147483648 in an Int32 band without NoData): a raster's band. Align runs
// map algebra, whose integers are 32-bit signed with -2147483648 for NoData:
// an integer input meets an integer 1, so that its values stay exact (single
// precision would round integers beyond 2^24); anything else meets the
// constant 1.0. It reads a rasterised field, whose values are Int32 or
// Float32 already.
class TemplateGridAligner {
 public:
  explicit TemplateGridAligner(const TemplateGridSettings& settings);
  std::shared_ptr<host::RasterBand> Resample(const std::shared_ptr<host::RasterBand>& band) const;
  std::shared_ptr<host::RasterBand> Align(const std::shared_ptr<os::Object>& input, bool floatInput) const;
  host::RasterMathOperator& Math() const { return *math_; }

 private:
  std::shared_ptr<host::RasterMathOperator> math_;
  std::shared_ptr<host::TransformationOperator> resample_;
  std::shared_ptr<host::Raster> one_, integerOne_;
};

}  // namespace quarnel
