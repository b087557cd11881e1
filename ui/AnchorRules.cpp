/*
 * Stores a control's place on one axis as numbers that suit its mode, then turns them back into a
 * position and size for another container size. The two switches are a pair: a mode's stored
 * values mean only what PlaceAxis does with them. Modes 0, 1, 4 and 6 divide by the container
 * size, so it must not be zero when recording.
 */
#include "ui/AnchorRules.h"

namespace quarnel {

void RecordAxis(AxisAnchors& axis, int32_t mode, double position, double size, double container) {
  const double p = position;
  const double s = size;
  const double c = container;
  axis.first.AnchorType = mode;
  switch (mode) {
    case 0:
      axis.first.Value = static_cast<float>(p / c);
      axis.size.Value = static_cast<float>(s / c);
      break;
    case 1:
      axis.first.Value = static_cast<float>(p);
      axis.size.Value = static_cast<float>(s / c);
      break;
    case 2:
      axis.first.Value = static_cast<float>(p);
      break;
    case 3:
      axis.first.Value = static_cast<float>(p);
      // Keeps the sum of both margins: size 200 in 400 stores 200, so a container of 800 gives
      // size 600.
      axis.size.Value = static_cast<float>(c - s);
      break;
    case 4:
      // Stores the centre as a fraction: position 100 and size 200 in 400 give 0.5 and 100, so 800
      // places it at 300.
      axis.first.Value = static_cast<float>((p + s / 2) / c);
      axis.second.Value = static_cast<float>(s / 2);
      break;
    case 5:
      axis.first.Value = static_cast<float>(c - p);
      break;
    case 6:
      axis.first.Value = static_cast<float>(s / c);
      axis.second.Value = static_cast<float>(c - s - p);
      axis.size.Value = static_cast<float>(s / c);
      break;
    default:
      break;
  }
}

AxisPlacement PlaceAxis(const AxisAnchors& axis, double container) {
  const double a = axis.first.Value;
  const double a2 = axis.second.Value;
  const double z = axis.size.Value;
  const double c = container;
  AxisPlacement out;
  switch (axis.first.AnchorType) {
    case 0:
      out.position = a * c;
      out.size = z * c;
      break;
    case 1:
      out.size = z * c;
      break;
    case 3:
      out.size = c - z;
      break;
    case 4:
      out.position = a * c - a2;
      break;
    case 5:
      out.position = c - a;
      break;
    case 6:
      // The new size and the fixed far margin are taken off the container; first.Value holds the
      // size fraction here, not a position.
      out.position = c - a * c - a2;
      out.size = z * c;
      break;
    default:  // 2 and unknown modes leave the axis alone
      break;
  }
  return out;
}

}  // namespace quarnel
