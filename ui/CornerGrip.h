#pragma once
// The size grip every anchored dialog shows in its bottom-right corner.

#include <cstdint>

namespace forms {
class Image;
}

namespace quarnel {

// A 225 x 225 twip picture at the given place.
void DesignCornerGrip(forms::Image& image, int32_t left, int32_t top);

}  // namespace quarnel
