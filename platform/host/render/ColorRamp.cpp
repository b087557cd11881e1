/*
 * Builds the colour lists of the ramps. Both CreateRamp versions first drop the previous result
 * and set created_ only on success, so a failed call leaves an empty, uncreated ramp. A multipart
 * ramp does not create its parts: they must be created, and its own size set, beforehand.
 */
#include "platform/host/render/ColorRamp.h"

#include "platform/host/NumberPolicy.h"

namespace host {

std::shared_ptr<RgbColor> ColorRamp::Color(int32_t index) const {
  if (index < 0 || index >= ColorCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  return colors_[static_cast<size_t>(index)];
}

// The size follows the list and replaces one set earlier.
void ColorRamp::SetCreatedColors(std::vector<std::shared_ptr<RgbColor>> colors) {
  colors_ = std::move(colors);
  size_ = static_cast<int32_t>(colors_.size());
  created_ = true;
}

void AlgorithmicColorRamp::CreateRamp(bool& ok) {
  ok = false;
  created_ = false;
  colors_.clear();
  if (algorithm_ != ramp_algorithm::Rgb || size_ < 1 || !from_ || !to_) return;
  // Steps from a to b with both ends included: 0 to 255 in 3 steps gives 0, 128 (from 127.5) and
  // 255. A single colour takes the start value, which also avoids dividing by zero.
  auto channel = [&](int32_t a, int32_t b, int32_t i) {
    if (size_ == 1) return a;
    double v = a + (b - a) * static_cast<double>(i) / (size_ - 1);
    return static_cast<int32_t>(number_policy::RoundHalfEven(v));
  };
  for (int32_t i = 0; i < size_; ++i)
    colors_.push_back(std::make_shared<RgbColor>(channel(from_->Red(), to_->Red(), i),
                                                 channel(from_->Green(), to_->Green(), i),
                                                 channel(from_->Blue(), to_->Blue(), i)));
  created_ = ok = true;
}

void MultipartColorRamp::SetRamp(int32_t index, std::shared_ptr<ColorRamp> ramp) {
  if (index < 0 || index > NumberOfRamps()) throw Error(err::SubscriptOutOfRange, ClassName());
  if (index == NumberOfRamps())
    parts_.push_back(std::move(ramp));
  else
    parts_[static_cast<size_t>(index)] = std::move(ramp);
}

std::shared_ptr<ColorRamp> MultipartColorRamp::Ramp(int32_t index) const {
  if (index < 0 || index >= NumberOfRamps()) throw Error(err::SubscriptOutOfRange, ClassName());
  return parts_[static_cast<size_t>(index)];
}

void MultipartColorRamp::CreateRamp(bool& ok) {
  ok = false;
  created_ = false;
  colors_.clear();
  int64_t total = 0;
  std::vector<std::shared_ptr<RgbColor>> colors;
  for (const auto& part : parts_) {
    if (!part || !part->Created()) return;
    total += part->Size();
    // Copies pointers, so the colour objects are shared with the part.
    colors.insert(colors.end(), part->Colors().begin(), part->Colors().end());
  }
  // Parts of 3 and 4 colours need a size of exactly 7.
  if (parts_.empty() || total != size_) return;
  colors_ = std::move(colors);
  created_ = ok = true;
}

}  // namespace host
