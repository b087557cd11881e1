#pragma once
// The system's random numbers: one 64-bit generator, replaceable in tests.

#include <cstdint>
#include <memory>
#include <random>

namespace os {

class Random {
 public:
  virtual ~Random() = default;
  virtual void Seed(uint64_t seed) { engine_.seed(seed); }
  void SeedFromClock();
  virtual double Next();  // in [0, 1)

 private:
  std::mt19937_64 engine_{5489u};
};

void SetRandom(std::shared_ptr<Random> random);  // null restores the default
Random& CurrentRandom();

}  // namespace os
