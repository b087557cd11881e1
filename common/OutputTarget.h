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

// A folder that is a file geodatabase is refused; the density, diversity and
// invert dialogs word that refusal with what they make (`rasterWords`:
// "Density" in "You have selected to save your Density raster as a "), the
// terrain dialogs (empty `rasterWords`) in their own words.
bool ResolveOutputTarget(forms::TextBox& txtOutput, forms::ComboBox& cbxFormat,
                         const std::vector<std::string>& formatCodes, const std::vector<std::string>& formatExtensions,
                         const ToolContext& context, OutputTarget& target, std::string_view rasterWords = {});

// True when the way is free. An existing output is offered for deletion;
// whatever the answer, the dialog stays open (false) so that the user
// presses OK again. The test and the deletion concern exactly the dataset
// the computation will write, with the format's extension. With
// `announceDeletion` a deletion that freed the path says "File Deleted...".
bool OfferToReplaceExisting(const OutputTarget& target, forms::TextBox& txtOutput, bool announceDeletion = true);

std::string WithoutTrailingSeparator(std::string path);
// "my.dem.tif" gives "my.dem"; a name without "." stays.
std::string ClipLastDot(const std::string& name);

}  // namespace quarnel
