/*
 * Builds the scheme text for 3, 4 or 6 classes from a fixed template in two passes: captions
 * become the user's names, then bracketed letters become thresholds. Each builder passes its
 * template, captions, names and markers to Fill, which does all replacing through ReplaceAll. The
 * captions handed to Fill must repeat those in the template exactly, or the replacement silently
 * finds nothing.
 */
#include "tools/slope_position/ClassificationScheme.h"

#include <initializer_list>
#include <utility>

#include "platform/os/Locale.h"

namespace quarnel {
namespace {

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (auto line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// The names go in before the markers, so a name holding "[A]" shows the
// threshold in its place.
template <size_t N>
std::string Fill(std::string text, const std::array<std::string_view, N>& captions,
                 const std::array<std::string, N>& names,
                 std::initializer_list<std::pair<std::string_view, double>> markers) {
  // The search text includes the "Class k:  " prefix with its two spaces, so the same word
  // elsewhere is left alone. For k = 1, "Class 2:  Slopes" becomes "Class 2:  " plus names[1]; an
  // empty name leaves just the prefix. The single digit limits this to nine classes.
  for (size_t k = 0; k < N; ++k) {
    std::string prefix = "Class ";
    prefix += static_cast<char>('1' + k);
    prefix.append(":  ");
    std::string caption = prefix;
    caption.append(captions[k]);
    text = ReplaceAll(std::move(text), caption, prefix.append(names[k]));
  }
  // The brackets stay around the number, so a threshold of 8 for "[A]" is shown as "[8]" wherever
  // that marker occurs.
  for (const auto& [marker, value] : markers) {
    std::string shown = "[";
    shown.append(ThresholdText(value)).push_back(']');
    text = ReplaceAll(std::move(text), marker, shown);
  }
  return text;
}

}  // namespace

// Searches only the original text and never the inserted parts, so a replacement that contains the
// search text cannot loop. Matches do not overlap: replacing "aa" by "b" in "aaa" gives "ba".
std::string ReplaceAll(std::string text, std::string_view search, std::string_view replacement) {
  // An empty search text would match at the same position forever.
  if (search.empty()) return text;
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, from)) {
    out.append(text, from, at - from);
    out.append(replacement);
    from = at + search.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

std::string ThresholdText(double value) { return os::FormatGeneral(value); }

std::string BuildSlope3Scheme(const std::array<std::string, 3>& names, double a, double b) {
  const std::string text =
      Lines({"     Class 1:  Canyon Bottoms", "             TPI <= [A] units", "     Class 2:  Slopes",
             "             [A] units < TPI <= [B] units ", "     Class 3:  Ridges", "             TPI > [B] units"});
  return Fill<3>(text, {"Canyon Bottoms", "Slopes", "Ridges"}, names, {{"[A]", a}, {"[B]", b}});
}

std::string BuildSlope4Scheme(const std::array<std::string, 4>& names, double a, double b, double s) {
  const std::string text =
      Lines({"     Class 1:  Canyon Bottoms", "             TPI <= [A] units", "     Class 2:  Gentle Slopes",
             "             [A] units < TPI <= [B] units", "             Slope <= [S] degrees",
             "     Class 3:  Steep Slopes", "             [A] units < TPI <= [B] units",
             "             Slope > [S] degrees", "     Class 4:  Ridges", "             TPI > [B] units"});
  return Fill<4>(text, {"Canyon Bottoms", "Gentle Slopes", "Steep Slopes", "Ridges"}, names,
                 {{"[A]", a}, {"[B]", b}, {"[S]", s}});
}

// Classes 3 and 4 share the TPI range from B to C and differ only by the slope limit S, which is
// why "[B]", "[C]" and "[S]" each occur more than once.
std::string BuildSlope6Scheme(const std::array<std::string, 6>& names, double a, double b, double c, double d,
                              double s) {
  const std::string text = Lines(
      {"     Class 1:  Valleys", "             TPI <= [A] units", "     Class 2:  Lower Slopes",
       "             [A] units < TPI <= [B] units", "     Class 3:  Gentle Slopes",
       "             [B] units < TPI <= [C] units", "             Slope <= [S] degrees", "     Class 4:  Steep Slopes",
       "             [B] units < TPI <= [C] units", "             Slope > [S] degrees", "     Class 5:  Upper Slopes",
       "             [C] units < TPI <= [D] units", "     Class 6:  Ridges", "             TPI > [D] units"});
  return Fill<6>(text, {"Valleys", "Lower Slopes", "Gentle Slopes", "Steep Slopes", "Upper Slopes", "Ridges"}, names,
                 {{"[A]", a}, {"[B]", b}, {"[C]", c}, {"[D]", d}, {"[S]", s}});
}

}  // namespace quarnel
