#pragma once
// The checks the OK button of every dialog that writes a raster shares: where
// the output raster goes (folder, name, format, workspace) and the offer to
// delete an output that already exists. Each refusal shows its message box,
// puts the focus on the control to correct and returns false.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/ToolContext.h"

namespace forms {
class ComboBox;
class TextBox;
}  // namespace forms

namespace host {
class Workspace;
}

namespace quarnel {

struct OutputTarget {
  std::string folder;  // without a trailing separator
  std::string name;    // without folder and extension
  std::string formatKey;
  std::string extension;  // of the format
  bool isGeodatabase = false;
  std::shared_ptr<host::Workspace> workspace;

  // The dataset the computation will write: folder / name + extension.
  std::string DatasetPath() const { return folder + "/" + name + extension; }
};

// What a tool writes, for OK to refuse a format that cannot keep it: a
// surface of 32-bit floating-point cells, or class values (small whole
// numbers that must come back exactly).
enum class OutputCells { Float32Surface, ClassValues };

// The message that refuses `formatKey` (listed as `formatName`) for such
// cells; empty when the format keeps them.
std::string FormatRefusal(const std::string& formatKey, const std::string& formatName, OutputCells cells);

// A folder that is a file geodatabase is refused; the density, diversity and
// invert dialogs word that refusal with what they make (`rasterWords`:
// "Density" in "You have selected to save your Density raster as a "), the
// terrain dialogs (empty `rasterWords`) in their own words. Then a name the
// format does not take (an ESRI GRID name of more than 13 characters) and a
// format that cannot keep the tool's `cells` are refused, with the focus on
// the output path and on the format list. The host version decides only for
// a geodatabase folder; `versionForEveryFolder` asks it (and so reports an
// unreadable one) for any folder that exists, as some dialogs do.
bool ResolveOutputTarget(forms::TextBox& txtOutput, forms::ComboBox& cbxFormat,
                         const std::vector<std::string>& formatCodes, const std::vector<std::string>& formatExtensions,
                         const ToolContext& context, OutputTarget& target, OutputCells cells,
                         std::string_view rasterWords = {}, bool versionForEveryFolder = false);

// True when the way is free. An existing output is offered for deletion;
// whatever the answer, the dialog stays open (false) so that the user
// presses OK again. The test and the deletion concern exactly the dataset
// the computation will write, with the format's extension. With
// `announceDeletion` a deletion that freed the path says "File Deleted...".
// The "deleted" output is only set aside (ReplacedOutputs.h) until the run
// has written its replacement.
bool OfferToReplaceExisting(const OutputTarget& target, forms::TextBox& txtOutput, bool announceDeletion = true);

std::string WithoutTrailingSeparator(std::string path);
// "my.dem.tif" gives "my.dem"; a name without "." stays.
std::string ClipLastDot(const std::string& name);

}  // namespace quarnel
