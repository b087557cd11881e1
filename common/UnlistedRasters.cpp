/*
 * Splits rasters into those a dialog can list and those it must explain. Admit asks a band why it
 * has no usable table and keeps each refused one in left_; Text turns these into lines in the
 * order they were refused.
 */
#include "common/UnlistedRasters.h"

#include "common/TextHelpers.h"
#include "platform/host/data/raster/RasterBand.h"

namespace quarnel {

namespace {

// Enough lines to name what a map of many rasters leaves out without
// burying the dialog's own instructions.
constexpr size_t kMostNamed = 12;

}  // namespace

bool UnlistedRasters::Admit(const std::shared_ptr<host::RasterBand>& band, const std::string& name) {
  // A null band is refused without a note, so Text does not mention it.
  if (!band) return false;
  std::string why;
  try {
    why = band->WhyNoTable();
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (why.empty()) return true;
  left_.push_back({name, why});
  return false;
}

std::string UnlistedRasters::Text() const {
  if (left_.empty()) return "";
  std::string text = std::string(
                         "Rasters not listed here (a category raster needs an attribute table with its cell "
                         "values: a column of usage MinMax, an integer column named Value or ID, or GDAL "
                         "category names):") +
                     kCrLf;
  for (size_t i = 0; i < left_.size() && i < kMostNamed; ++i)
    text += "   " + left_[i].name + ": " + left_[i].why + "." + kCrLf;
  // With 15 rasters left out, 12 are named and this line ends the text with "and 3 more."
  if (left_.size() > kMostNamed) text += "   and " + std::to_string(left_.size() - kMostNamed) + " more." + kCrLf;
  return text;
}

}  // namespace quarnel
