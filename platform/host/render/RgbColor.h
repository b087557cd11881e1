#pragma once
// An RGB colour; channels outside 0..255 are clamped (and the clamp logged).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/host/Error.h"

namespace host {

class RgbColor : public os::Object {
 public:
  RgbColor() = default;
  RgbColor(int32_t red, int32_t green, int32_t blue) {
    SetRed(red);
    SetGreen(green);
    SetBlue(blue);
  }
  std::string ClassName() const override { return "RgbColor"; }

  int32_t Red() const { return red_; }
  int32_t Green() const { return green_; }
  int32_t Blue() const { return blue_; }
  void SetRed(int32_t value) { red_ = Clamp(value, "Red"); }
  void SetGreen(int32_t value) { green_ = Clamp(value, "Green"); }
  void SetBlue(int32_t value) { blue_ = Clamp(value, "Blue"); }
  // R + 256 G + 65536 B.
  int32_t RGB() const { return red_ + 256 * green_ + 65536 * blue_; }
  void SetRGB(int32_t packed);

  // Where clamps are reported; the application installs its call log.
  static void SetClampRecorder(std::function<void(const std::string&)> recorder);

 private:
  static int32_t Clamp(int32_t value, const char* channel);
  int32_t red_ = 0, green_ = 0, blue_ = 0;
};

}  // namespace host
