#pragma once
// The small terrain and the blocks the termini cases share, and the
// independent reference script that writes blocks and checks outputs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"

namespace quarnel::termini_fixtures {

inline constexpr double kX0 = 500000, kY0 = 4000080, kCell = 10;

// 12 x 8 cells of 10 m; '9' lies above a threshold of 5, '5' equals it, 'n'
// is NoData. Block 1 is columns 0-5, block 2 columns 6-11. With threshold 5,
// block 1 holds groups of 10, 5 (a diagonal chain: one group only when
// corners connect), 4 and 2 cells (the last runs on into block 2), block 2
// groups of 4, 1 and 1.
inline const char* const kTerrain[] = {
    "99999.......",  //
    "99999.99....",  //
    "......9..5..",  //
    "9...999..9n.",  //
    ".9..........",  //
    "..9.99.....9",  //
    ".9..99......",  //
    "9...........",
};
// Only a row along block 1's top: it touches block 2 at a single edge.
inline const char* const kTouching[] = {
    "999999......", "............", "............", "............",
    "............", "............", "............", "............",
};

// A cell-edge rectangle as WKT, in columns and rows of the terrain grid.
inline std::string Rect(double c0, double r0, double c1, double r1) {
  auto x = [](double c) { return std::to_string(kX0 + c * kCell); };
  auto y = [](double r) { return std::to_string(kY0 - r * kCell); };
  return "POLYGON((" + x(c0) + " " + y(r0) + "," + x(c1) + " " + y(r0) + "," + x(c1) + " " + y(r1) + "," + x(c0) + " " +
         y(r1) + "," + x(c0) + " " + y(r0) + "))";
}

inline std::string Reference() {
  // (Appended, not added: GCC 12 warns of a read past a literal it inlines
  // into operator+ in some translation units.)
  std::string command = "/usr/bin/python3 ";
  command += QUARNEL_TERMINI_REFERENCE;
  return command;
}

inline void WriteTerrain(const std::string& path, const char* const* rows) {
  fixtures::RasterSpec spec;
  spec.width = 12;
  spec.height = 8;
  spec.geotransform = {kX0, kCell, 0, kY0, 0, -kCell};
  std::vector<float> values;
  for (int r = 0; r < spec.height; ++r)
    for (int c = 0; c < spec.width; ++c) {
      const char v = rows[r][c];
      values.push_back(v == 'n' ? -9999.0f : v == '.' ? 0.0f : static_cast<float>(v - '0'));
    }
  fixtures::WriteFloatTiff(path, spec, values);
}
inline void WriteBlocks(const std::string& path, const std::string& args) {
  const auto made = fixtures::RunCommand(Reference() + " blocks " + path + " " + args + " 2>&1");
  ASSERT_EQ(made.status, 0) << made.output;
}

}  // namespace quarnel::termini_fixtures
