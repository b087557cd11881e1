/*
 * Draws uniform random numbers from one shared, replaceable generator, created on first use.
 */
#include "platform/os/Random.h"

#include "platform/os/Clock.h"

namespace os {

void Random::SeedFromClock() {
  const DateTime n = Now();
  Seed(static_cast<uint64_t>(TickCount()) * 1000003u + static_cast<uint64_t>(n.second + 60 * n.minute));
}

// The top 53 bits, as many as a double holds exactly, are scaled by 2^-53; the largest result is 1
// - 2^-53, so 1 is not reached.
double Random::Next() { return static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0); }

namespace {
std::shared_ptr<Random>& CurrentRandomSlot() {
  static std::shared_ptr<Random> r = std::make_shared<Random>();
  return r;
}
}  // namespace

void SetRandom(std::shared_ptr<Random> random) {
  CurrentRandomSlot() = random ? std::move(random) : std::make_shared<Random>();
}
Random& CurrentRandom() { return *CurrentRandomSlot(); }

}  // namespace os
