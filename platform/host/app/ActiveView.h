#pragma once
// The map as a view: its extent and the refresh requests, which are recorded.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/data/Geometry.h"

namespace host {

// The drawing phases a partial refresh names.
namespace refresh_phase {
inline constexpr int32_t Geography = 2;
inline constexpr int32_t GeoSelection = 4;
inline constexpr int32_t Foreground = 16;
}  // namespace refresh_phase

class ActiveView : public os::Object {
 public:
  std::string ClassName() const override { return "ActiveView"; }
  // The union of the valid layers' extents (no projection); empty when none.
  virtual host::Envelope Extent() const = 0;
  // phase: a refresh_phase code.
  void PartialRefresh(int32_t phase, std::shared_ptr<os::Object> data, const host::Envelope* envelope);
  void Refresh();
  int32_t RefreshCount() const { return refreshes_; }

 private:
  int32_t refreshes_ = 0;
};

}  // namespace host
