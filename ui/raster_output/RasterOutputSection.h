#pragma once
// The output section of every dialog that writes a raster: the format list
// with its parallel keys and extensions, the output folder and the proposed
// output name, the browse button and OK's checks of the output path.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/OutputTarget.h"
#include "common/ToolContext.h"

namespace forms {
class ComboBox;
class TextBox;
}  // namespace forms

namespace quarnel {

class RasterOutputSection {
 public:
  // Lists the formats; takes the remembered folder (else the map document's)
  // and format (row 0 for a folder ending exactly in ".gdb" and for a
  // remembered row outside the list); opens the folder's workspace and
  // proposes a free output name made from `baseName`.
  void Fill(const ToolContext& context, forms::ComboBox& cbxFormat, forms::TextBox& txtOutput,
            const std::string& baseName, int64_t hWnd);
  // The browse button's save dialog titled `title`, starting in the current
  // output folder; a confirmed answer becomes the output text (without the
  // typed extension) and the current output folder.
  void Browse(const std::string& title, forms::ComboBox& cbxFormat, forms::TextBox& txtOutput, int64_t hWnd);
  // OK's checks of the output path (ResolveOutputTarget).
  bool Resolve(forms::TextBox& txtOutput, forms::ComboBox& cbxFormat, const ToolContext& context, OutputTarget& target,
               OutputCells cells, std::string_view rasterWords = {}, bool versionForEveryFolder = false) const;
  void Clear();

 private:
  std::vector<std::string> formatCodes_;
  std::vector<std::string> formatExtensions_;
  std::string outputFolder_;
};

}  // namespace quarnel
