#pragma once
// Command bitmaps: 16 x 16 PNG files "bitmap<id>.png" in the resource folder
// (next to the library, or QUARNEL_RESOURCE_DIR). A handle is a nonzero key
// into an in-process table; 0 means no bitmap.

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A bitmap loaded by LoadBitmapResource; 0 is "no bitmap".
using BitmapHandle = int64_t;

struct BitmapImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;   // row-major, 3 bytes per pixel
  std::vector<uint8_t> mask;  // 1 = opaque; magenta (255, 0, 255) is transparent
};

// A missing or unreadable file gives 0 (no error).
BitmapHandle LoadBitmapResource(int32_t id);
void ReleaseBitmap(BitmapHandle handle);
// The pixels of a loaded bitmap; null for an unknown handle.
const BitmapImage* BitmapPixels(BitmapHandle handle);

// The folder bitmaps are read from: QUARNEL_RESOURCE_DIR, else the folder set
// here, else "resources" next to the platform library.
std::string ResourceFolder();
void SetResourceFolder(const std::string& folder);

}  // namespace host
