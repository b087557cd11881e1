#pragma once
// Units, the virtual screen, colours, fonts and pictures of the forms facility.
// Positions and sizes are twips: 15 per pixel, 1440 per inch.

#include <cstdint>
#include <string>

namespace forms {

inline constexpr int32_t TwipsPerPixel = 15;

inline constexpr int32_t RGB(int r, int g, int b) { return r + 256 * g + 65536 * b; }
inline constexpr int32_t vbBlack = 0x000000;
inline constexpr int32_t vbWhite = 0xFFFFFF;
inline constexpr int32_t vbRed = 0x0000FF;
inline constexpr int32_t vbGreen = 0x00FF00;
inline constexpr int32_t vbBlue = 0xFF0000;
inline constexpr int32_t vbYellow = 0x00FFFF;
// System colours.
inline constexpr int32_t vbWindowBackground = static_cast<int32_t>(0x80000005u);
inline constexpr int32_t vbButtonFace = static_cast<int32_t>(0x8000000Fu);
inline constexpr int32_t vbWindowText = static_cast<int32_t>(0x80000008u);
inline constexpr int32_t vbButtonText = static_cast<int32_t>(0x80000012u);

// Mouse pointers.
inline constexpr int vbDefault = 0;
inline constexpr int vbHourglass = 11;

struct Font {
  std::string Name = "MS Sans Serif";
  double Size = 8;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool operator==(const Font&) const = default;
};

// A picture is the file it came from; an empty path is no picture.
struct Picture {
  std::string path;
  int32_t widthPx = 0;
  int32_t heightPx = 0;
  bool IsEmpty() const { return path.empty(); }
  bool operator==(const Picture&) const = default;
};

// A PNG file; a missing or unreadable file gives an empty picture.
Picture LoadPicture(const std::string& path);
// "bitmap<id>.png" from the resource folder ($QUARNEL_RESOURCE_DIR, else
// "resources" beside the libraries).
Picture LoadResPicture(int id);

// Headless text metrics used by auto-sized labels: 6 px per character and
// 13 px per line at 8 pt, scaled by size / 8. Returned in twips.
int32_t TextWidthTwips(const std::string& text, const Font& font);
int32_t TextHeightTwips(const std::string& text, const Font& font);

// The virtual screen: 1920 x 1080 px unless QUARNEL_SCREEN=WxH says otherwise,
// or the area a screen driver found its windows may take (SetSize).
class Screen {
 public:
  static int32_t Width();   // twips
  static int32_t Height();  // twips
  // The screen the forms open on, in twips (0 x 0: the virtual screen again).
  static void SetSize(int32_t widthTwips, int32_t heightTwips);
  static int32_t TwipsPerPixelX() { return TwipsPerPixel; }
  static int32_t TwipsPerPixelY() { return TwipsPerPixel; }
  static int MousePointer();
  static void SetMousePointer(int pointer);  // recorded
};

}  // namespace forms
