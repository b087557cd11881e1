/*
 * Supplies the measurements that layout depends on without needing a real display: screen size,
 * text extents and picture dimensions. Screen prefers a size set by a driver and otherwise
 * converts the environment's or default pixel size to twips. That size and the mouse pointer are
 * process-wide statics, shared by every form.
 */
#include "platform/forms/Units.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/os/CallRecorder.h"
#include "platform/os/Files.h"

namespace forms {
namespace {

int32_t ScreenPixels(bool width) {
  int w = 1920, h = 1080;
  if (const char* s = std::getenv("QUARNEL_SCREEN"); s && *s) {
    int a = 0, b = 0;
    // Both numbers must parse and be positive, otherwise the default pair stays whole: "800x"
    // yields 1920 x 1080.
    if (std::sscanf(s, "%dx%d", &a, &b) == 2 && a > 0 && b > 0) w = a, h = b;
  }
  return width ? w : h;
}

// Set by a driver that knows the real screen; 0 x 0 while none does.
int32_t& SetWidth() {
  static int32_t w = 0;
  return w;
}
int32_t& SetHeight() {
  static int32_t h = 0;
  return h;
}

int& Pointer() {
  static int p = 0;
  return p;
}

// PNG stores its integers most significant byte first, whatever the machine's own order.
uint32_t BigEndian(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace

Picture LoadPicture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  // A file shorter than 24 bytes fails here. Those bytes are the 8-byte signature, the IHDR
  // chunk's length and type, then width at offset 16 and height at 20, so no image data is
  // decoded.
  if (!in || !in.read(reinterpret_cast<char*>(header), sizeof header)) return {};
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (int i = 0; i < 8; ++i)
    if (header[i] != kPng[i]) return {};
  Picture p;
  p.path = path;
  p.widthPx = static_cast<int32_t>(BigEndian(header + 16));
  p.heightPx = static_cast<int32_t>(BigEndian(header + 20));
  return p;
}

Picture LoadResPicture(int id) {
  // The resource folder beside the libraries, as for the command bitmaps.
  const char* dir = std::getenv("QUARNEL_RESOURCE_DIR");
  const std::string folder =
      dir && *dir ? dir : os::ModuleFolder(reinterpret_cast<const void*>(&LoadResPicture)) + "/resources";
  return LoadPicture(folder + "/bitmap" + std::to_string(id) + ".png");
}

// The longest line decides the width, counted in code points. Four characters at size 8 give 4 * 6
// * 15 = 360 twips; adding 0.5 rounds to nearest.
int32_t TextWidthTwips(const std::string& text, const Font& font) {
  size_t longest = 0, current = 0;
  for (unsigned char c : text) {
    if (c == '\n') {
      longest = std::max(longest, current);
      current = 0;
    } else if (c != '\r' && (c & 0xC0) != 0x80) {
      ++current;
    }
  }
  longest = std::max(longest, current);
  return static_cast<int32_t>(longest * 6 * TwipsPerPixel * font.Size / 8.0 + 0.5);
}

int32_t TextHeightTwips(const std::string& text, const Font& font) {
  int lines = 1;
  // A "\r\n" pair counts once, at its '\n'; a lone '\r' also starts a line. Empty text is still
  // one line, 195 twips at size 8.
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++lines;
  return static_cast<int32_t>(lines * 13 * TwipsPerPixel * font.Size / 8.0 + 0.5);
}

int32_t Screen::Width() { return SetWidth() > 0 ? SetWidth() : ScreenPixels(true) * TwipsPerPixel; }
int32_t Screen::Height() { return SetHeight() > 0 ? SetHeight() : ScreenPixels(false) * TwipsPerPixel; }
void Screen::SetSize(int32_t widthTwips, int32_t heightTwips) {
  // One non-positive side clears both, so a driver's width is never paired with the fallback
  // height.
  const bool both = widthTwips > 0 && heightTwips > 0;
  SetWidth() = both ? widthTwips : 0;
  SetHeight() = both ? heightTwips : 0;
}
int Screen::MousePointer() { return Pointer(); }
void Screen::SetMousePointer(int pointer) {
  Pointer() = pointer;
  os::RecordCall("Screen", "MousePointer", std::to_string(pointer));
}

}  // namespace forms
