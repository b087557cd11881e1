#pragma once
// The parameter records of the 3-, 4- and 6-class slope-position tools. Each
// opens with the TPI tool's twelve members and adds its class names (class 1
// first), its thresholds and the classification scheme printed in the report.

#include <array>
#include <string>

#include "tools/tpi/TPIRequest.h"

namespace quarnel {

struct Slope3Request : TPIRequest {
  std::array<std::string, 3> ClassNames{"Canyons", "Slopes", "Ridges"};
  double SplitA = 0.0;  // class 1 where TPI <= A
  double SplitB = 0.0;  // class 3 where TPI > B
  std::string ClassificationScheme;
};

struct Slope4Request : TPIRequest {
  std::array<std::string, 4> ClassNames{"Canyons", "Gentle Slopes", "Steep Slopes", "Ridges"};
  double SplitA = 0.0;
  double SplitB = 0.0;
  double SplitS = 0.0;  // slope in degrees
  std::string ClassificationScheme;
};

struct Slope6Request : TPIRequest {
  std::array<std::string, 6> ClassNames{"Valleys",      "Lower Slopes", "Gentle Slopes",
                                        "Steep Slopes", "Upper Slopes", "Ridges"};
  double SplitA = 0.0;
  double SplitB = 0.0;
  double SplitC = 0.0;
  double SplitD = 0.0;
  double SplitS = 0.0;  // slope in degrees
  std::string ClassificationScheme;
};

}  // namespace quarnel
