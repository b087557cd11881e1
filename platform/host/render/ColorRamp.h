#pragma once
// Colour ramps: an algorithmic ramp interpolates linearly between two
// colours; a multipart ramp concatenates its parts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/render/RgbColor.h"

namespace host {

class ColorRamp : public os::Object {
 public:
  std::string ClassName() const override { return "ColorRamp"; }
  int32_t Size() const { return size_; }
  void SetSize(int32_t size) { size_ = size; }
  // Fills the colours; ok is false when the ramp cannot be made.
  virtual void CreateRamp(bool& ok) = 0;
  bool Created() const { return created_; }
  int32_t ColorCount() const { return static_cast<int32_t>(colors_.size()); }
  // Colour i of the created ramp; error 9 outside it.
  std::shared_ptr<RgbColor> Color(int32_t index) const;
  const std::vector<std::shared_ptr<RgbColor>>& Colors() const { return colors_; }
  // A ramp read back from a document: the colours as they were created.
  void SetCreatedColors(std::vector<std::shared_ptr<RgbColor>> colors);

 protected:
  int32_t size_ = 1;
  bool created_ = false;
  std::vector<std::shared_ptr<RgbColor>> colors_;
};

// The algorithms of an algorithmic ramp; only one exists.
namespace ramp_algorithm {
inline constexpr int32_t Rgb = 2;  // R, G and B interpolated linearly
}  // namespace ramp_algorithm

class AlgorithmicColorRamp : public ColorRamp {
 public:
  std::string ClassName() const override { return "AlgorithmicColorRamp"; }
  std::shared_ptr<RgbColor> FromColor() const { return from_; }
  std::shared_ptr<RgbColor> ToColor() const { return to_; }
  void SetFromColor(std::shared_ptr<RgbColor> color) { from_ = std::move(color); }
  void SetToColor(std::shared_ptr<RgbColor> color) { to_ = std::move(color); }
  int32_t Algorithm() const { return algorithm_; }
  void SetAlgorithm(int32_t algorithm) { algorithm_ = algorithm; }
  void CreateRamp(bool& ok) override;

 private:
  std::shared_ptr<RgbColor> from_, to_;
  int32_t algorithm_ = ramp_algorithm::Rgb;
};

class MultipartColorRamp : public ColorRamp {
 public:
  std::string ClassName() const override { return "MultipartColorRamp"; }
  void AddRamp(std::shared_ptr<ColorRamp> ramp) { parts_.push_back(std::move(ramp)); }
  void SetRamp(int32_t index, std::shared_ptr<ColorRamp> ramp);  // index = count appends
  int32_t NumberOfRamps() const { return static_cast<int32_t>(parts_.size()); }
  std::shared_ptr<ColorRamp> Ramp(int32_t index) const;
  // The parts' colours in part order; fails when a part is not created or
  // Size differs from the sum of the parts' sizes.
  void CreateRamp(bool& ok) override;

 private:
  std::vector<std::shared_ptr<ColorRamp>> parts_;
};

}  // namespace host
