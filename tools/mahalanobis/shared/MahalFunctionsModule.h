#pragma once
// The module of the Mahalanobis computations as the error reports name it:
// the statistics steps shared with the statistics matrices tool by its
// project path, the raster, point and chi-square computations by its name.

namespace quarnel {

inline constexpr const char* kMahalFunctionsPath = "general_tools\\Mahalanobis\\Code\\Mahal_Functions";
inline constexpr const char* kMahalFunctionsModule = "Mahal_Functions";

}  // namespace quarnel
