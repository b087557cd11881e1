#include "ui/progress/OpenMeters.h"

#include <algorithm>
#include <vector>

#include "ui/progress/ProgressMeterCore.h"

namespace quarnel {
namespace {

std::vector<std::shared_ptr<ProgressMeterCore>>& Kept() {
  static std::vector<std::shared_ptr<ProgressMeterCore>> kept;
  return kept;
}

}  // namespace

void ReleaseClosedMeters() {
  // Moved out first: dropping a meter runs its unload, which must not meet a
  // list in the middle of a change.
  std::vector<std::shared_ptr<ProgressMeterCore>> closed;
  auto& kept = Kept();
  for (auto it = kept.begin(); it != kept.end();) {
    if (!(*it)->IsLoaded()) {
      closed.push_back(std::move(*it));
      it = kept.erase(it);
    } else {
      ++it;
    }
  }
}

void KeepMeterOpen(std::shared_ptr<ProgressMeterCore> meter) {
  ReleaseClosedMeters();
  if (!meter || !meter->IsLoaded()) return;
  auto& kept = Kept();
  if (std::find(kept.begin(), kept.end(), meter) == kept.end()) kept.push_back(std::move(meter));
}

void ReleaseAllMeters() {
  std::vector<std::shared_ptr<ProgressMeterCore>> all;
  all.swap(Kept());
}

size_t KeptMeterCount() { return Kept().size(); }

}  // namespace quarnel
