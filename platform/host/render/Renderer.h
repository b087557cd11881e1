/*
 * Holds the settings of the renderers; nothing here draws. Rasters, ramps, symbols and colours are
 * held by shared pointer, so a change made through one holder shows in the others. For unique
 * values the order matters: headings are sized first, then the classes of a heading, and only then
 * can values, labels and symbols be set.
 */
#pragma once
// Renderers of raster layers (stretch and unique values) and the fill symbol
// of a unique-value class. Renderers are kept in the map document.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/render/ColorRamp.h"
#include "platform/host/render/RgbColor.h"

namespace host {

// A declaration is enough here, because the raster is only held through a shared_ptr.
class Raster;

class FillSymbol : public os::Object {
 public:
  std::string ClassName() const override { return "FillSymbol"; }
  // Hands out the symbol's own colour object, not a copy, so changing it recolours the symbol.
  std::shared_ptr<RgbColor> Color() const { return color_; }
  void SetColor(std::shared_ptr<RgbColor> color) { color_ = std::move(color); }

 private:
  // Starts as a colour of its own, black (0, 0, 0), so it is null only if SetColor is given null.
  std::shared_ptr<RgbColor> color_ = std::make_shared<RgbColor>();
};

class SimpleFillSymbol : public FillSymbol {
 public:
  std::string ClassName() const override { return "SimpleFillSymbol"; }
};

class RasterRenderer : public os::Object {
 public:
  std::string ClassName() const override { return "RasterRenderer"; }
  // The qualified host::Raster is needed because this method's name hides the class inside the
  // renderer.
  std::shared_ptr<host::Raster> Raster() const { return raster_; }
  void SetRaster(std::shared_ptr<host::Raster> raster);
  // Recorded; never evaluates the raster.
  void Update();

 private:
  std::shared_ptr<host::Raster> raster_;
};

namespace stretch_type {
inline constexpr int32_t MinimumMaximum = 0;
inline constexpr int32_t StandardDeviations = 3;
}  // namespace stretch_type

class StretchRenderer : public RasterRenderer {
 public:
  std::string ClassName() const override { return "StretchRenderer"; }
  // 0 linear between minimum and maximum; 3 mean +- StandardDeviationsParam
  // standard deviations; other codes behave as 0.
  int32_t StretchType() const { return stretchType_; }
  // Stores the code as given, without checking it.
  void SetStretchType(int32_t type) { stretchType_ = type; }
  double StandardDeviationsParam() const { return stdDevs_; }
  // Counts deviations to each side of the mean: with mean 100 and deviation 10, a value of 2.5
  // spans 75 to 125.
  void SetStandardDeviationsParam(double value) { stdDevs_ = value; }
  int32_t BandIndex() const { return bandIndex_; }
  void SetBandIndex(int32_t index) { bandIndex_ = index; }
  std::shared_ptr<host::ColorRamp> ColorRamp() const { return ramp_; }
  void SetColorRamp(std::shared_ptr<host::ColorRamp> ramp) { ramp_ = std::move(ramp); }

 private:
  int32_t stretchType_ = stretch_type::MinimumMaximum;
  double stdDevs_ = 2.5;
  int32_t bandIndex_ = 0;
  // Null until SetColorRamp is called.
  std::shared_ptr<host::ColorRamp> ramp_;
};

// Classes are held per heading; indexes outside the sized lists are error 9.
class UniqueValueRenderer : public RasterRenderer {
 public:
  std::string ClassName() const override { return "UniqueValueRenderer"; }

  int32_t HeadingCount() const { return static_cast<int32_t>(headings_.size()); }
  void SetHeadingCount(int32_t count);
  std::string Heading(int32_t h) const { return At(h).text; }
  void SetHeading(int32_t h, std::string text) { At(h).text = std::move(text); }
  int32_t ClassCount(int32_t h) const { return static_cast<int32_t>(At(h).classes.size()); }
  void SetClassCount(int32_t h, int32_t count);  // shrinking drops classes
  std::string Field(int32_t h) const { return At(h).field; }
  void SetField(int32_t h, std::string field) { At(h).field = std::move(field); }

  std::string Value(int32_t h, int32_t i) const { return ClassAt(h, i).value; }
  void SetValue(int32_t h, int32_t i, std::string value) { ClassAt(h, i).value = std::move(value); }
  std::string Label(int32_t h, int32_t i) const { return ClassAt(h, i).label; }
  void SetLabel(int32_t h, int32_t i, std::string label) { ClassAt(h, i).label = std::move(label); }
  std::shared_ptr<FillSymbol> Symbol(int32_t h, int32_t i) const { return ClassAt(h, i).symbol; }
  void SetSymbol(int32_t h, int32_t i, std::shared_ptr<FillSymbol> symbol) { ClassAt(h, i).symbol = std::move(symbol); }

  // The single-heading form the system uses.
  std::string Field() const { return HeadingCount() > 0 ? headings_[0].field : ""; }

 private:
  // The symbol is null in a bare Class; SetClassCount supplies one when it adds classes.
  struct Class {
    std::string value, label;
    std::shared_ptr<FillSymbol> symbol;
  };
  struct HeadingEntry {
    std::string text, field;
    std::vector<Class> classes;
  };
  // The At and ClassAt overloads throw on a bad index, so the accessors above need no checks. The
  // references they return last only until the list concerned is resized.
  HeadingEntry& At(int32_t h);
  const HeadingEntry& At(int32_t h) const;
  Class& ClassAt(int32_t h, int32_t i);
  const Class& ClassAt(int32_t h, int32_t i) const;
  // One heading exists from the start, so heading 0 works without SetHeadingCount.
  // SetHeadingCount(0) can still empty the list, which is why the Field() without arguments checks
  // the count.
  std::vector<HeadingEntry> headings_ = std::vector<HeadingEntry>(1);
};

}  // namespace host
