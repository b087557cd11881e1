#pragma once
// The rasters a dialog's list of category rasters leaves out, and why, so
// that the dialog can say it: a raster whose attribute table the tools
// cannot read a cell value from is otherwise simply missing from the list.

#include <memory>
#include <string>
#include <vector>

namespace host {
class RasterBand;
}

namespace quarnel {

class UnlistedRasters {
 public:
  // Whether `band` (listed as `name`) has an attribute table the tools can
  // use; when it has none, it is noted with the reason.
  bool Admit(const std::shared_ptr<host::RasterBand>& band, const std::string& name);
  void Clear() { left_.clear(); }
  bool Empty() const { return left_.empty(); }

  // "Rasters not listed here:" and a line per raster, its name and why, the
  // lines ending in CR LF; empty when none was left out.
  std::string Text() const;

 private:
  struct Left {
    std::string name, why;
  };
  std::vector<Left> left_;
};

}  // namespace quarnel
