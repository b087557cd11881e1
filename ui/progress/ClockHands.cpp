/*
 * Finds a line's end point from its start, length and compass angle. The angle is brought to a
 * whole degree from 0 to 359, and its quadrant decides the signs and which of sine and cosine
 * serves x and y.
 */
#include "ui/progress/ClockHands.h"

#include <cmath>

#include "common/TextHelpers.h"
#include "platform/os/Locale.h"

namespace quarnel {

void CalcEndCoords(int32_t lngStartX, int32_t lngStartY, double theLength, double dblAzimuth, int32_t& lngEndX,
                   int32_t& lngEndY) {
  double az = dblAzimuth;
  // Adds enough full turns to reach 0 or more: -450 gives ceil(1.25) = 2 turns, hence 270.
  if (az < 0) az += 360.0 * std::ceil(-az / 360.0);
  // The hands move in whole degrees; the quarter directions are exact.
  const int64_t whole = static_cast<int64_t>(os::RoundHalfEven(az)) % 360;
  const double l = theLength;
  double dx = 0;
  double dy = 0;
  // An angle of 359.6 rounds to 360, which the remainder turns into 0, so it also ends here.
  if (whole == 0) {
    dy = -l;
  } else if (whole == 90) {
    dx = l;
  } else if (whole == 180) {
    dy = l;
  } else if (whole == 270) {
    dx = -l;
  } else if (whole < 90) {
    dx = l * std::sin(AsRadians(static_cast<double>(whole)));
    dy = -l * std::cos(AsRadians(static_cast<double>(whole)));
  } else if (whole < 180) {
    // Measured from the quadrant's start: 120 gives t = 30 degrees, so x grows by l * cos 30 and y
    // by l * sin 30, right and down.
    const double t = AsRadians(static_cast<double>(whole - 90));
    dx = l * std::cos(t);
    dy = l * std::sin(t);
  } else if (whole < 270) {
    const double t = AsRadians(static_cast<double>(whole - 180));
    dx = -l * std::sin(t);
    dy = l * std::cos(t);
  } else {
    const double t = AsRadians(static_cast<double>(whole - 270));
    dx = -l * std::cos(t);
    dy = -l * std::sin(t);
  }
  lngEndX = os::CLng(static_cast<double>(lngStartX) + dx);
  lngEndY = os::CLng(static_cast<double>(lngStartY) + dy);
}

}  // namespace quarnel
