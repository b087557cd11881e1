#pragma once
// What the samplers with progress need of a progress meter. The two-bar meter
// implements it, so the numerics drive a meter without including a form.

#include <cstdint>
#include <string>

namespace quarnel {

class SamplingMeter {
 public:
  virtual ~SamplingMeter() = default;

  // Point `done` of `total` on the inner bar under `text`, repainted at once.
  virtual void ShowSamplingProgress(int32_t done, const std::string& text, int32_t total) = 0;
  // False once the user has pressed Stop.
  virtual bool SamplingShouldContinue() = 0;
  // After a stop: the Stop button now closes the meter.
  virtual void ShowSamplingStopped() = 0;

 protected:
  SamplingMeter() = default;
  SamplingMeter(const SamplingMeter&) = default;
  SamplingMeter& operator=(const SamplingMeter&) = default;
};

}  // namespace quarnel
