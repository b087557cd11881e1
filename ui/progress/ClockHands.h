#pragma once
// Where a clock hand ends: a line of a given length from a start point in a
// compass direction (degrees clockwise from straight up; screen y grows down).

#include <cstdint>

namespace quarnel {

void CalcEndCoords(int32_t lngStartX, int32_t lngStartY, double theLength, double dblAzimuth, int32_t& lngEndX,
                   int32_t& lngEndY);

}  // namespace quarnel
