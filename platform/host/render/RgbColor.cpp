/*
 * Clamps colour channels, reporting each clamp to a recorder shared by all colours, and unpacks
 * packed colours.
 */
#include "platform/host/render/RgbColor.h"

namespace host {

namespace {
std::function<void(const std::string&)>& ClampRecorder() {
  static std::function<void(const std::string&)> recorder;
  return recorder;
}
}  // namespace

void RgbColor::SetClampRecorder(std::function<void(const std::string&)> recorder) {
  ClampRecorder() = std::move(recorder);
}

int32_t RgbColor::Clamp(int32_t value, const char* channel) {
  if (value >= 0 && value <= 255) return value;
  int32_t clamped = value < 0 ? 0 : 255;
  if (ClampRecorder())
    ClampRecorder()(std::string(channel) + " " + std::to_string(value) + " clamped to " + std::to_string(clamped));
  return clamped;
}

// Red is the low byte: 0xFF8000 gives red 0, green 128, blue 255. Masking drops higher bits, so
// nothing needs clamping.
void RgbColor::SetRGB(int32_t packed) {
  red_ = packed & 0xFF;
  green_ = (packed >> 8) & 0xFF;
  blue_ = (packed >> 16) & 0xFF;
}

}  // namespace host
