/*
 * Turns the path and format chosen in a dialog into an OutputTarget and clears the way for the
 * raster to be written there. ResolveOutputTarget fills the target step by step and stops at the
 * first check that fails, so a target is complete only after it returns true. FormatRefusal
 * supplies the last of those checks. OfferToReplaceExisting works on a target resolved that way,
 * because it needs both the dataset path and the opened workspace.
 */
#include "common/OutputTarget.h"

#include <cctype>

#include "common/HostVersion.h"
#include "common/Paths.h"
#include "common/ReplacedOutputs.h"
#include "common/TextHelpers.h"
#include "common/TypedPaths.h"
#include "platform/forms/Lists.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/TextControls.h"
#include "platform/host/app/Application.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Files.h"

namespace quarnel {
// A lone "/" is kept, since the root would otherwise become an empty path. At most one separator
// goes: "/data/" gives "/data", but "/data//" gives "/data/".
std::string WithoutTrailingSeparator(std::string path) {
  if (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

std::string ClipLastDot(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool ResolveOutputTarget(forms::TextBox& txtOutput, forms::ComboBox& cbxFormat,
                         const std::vector<std::string>& formatCodes, const std::vector<std::string>& formatExtensions,
                         const ToolContext& context, OutputTarget& target, OutputCells cells,
                         std::string_view rasterWords, bool versionForEveryFolder) {
  if (!TakesPathText(txtOutput)) return false;
  // A relative path (a bare name too) is taken from the working directory,
  // so the folder checked, reported and remembered is the one meant.
  const std::string path = TypedPath(txtOutput.Text());
  // For "/data/my.dem.tif" the name is "my.dem" and the folder "/data". The typed extension is
  // dropped because DatasetPath adds the one that belongs to the chosen format.
  target.name = ClipLastDot(ReturnFilename(path));
  target.folder = WithoutTrailingSeparator(ReturnDir(path));
  // A file where the folder should be is no workspace either.
  if (!os::IsDirectory(target.folder)) {
    forms::MsgBox(std::string("Unable to create Raster:") + kCrLf + target.folder + " is not a valid workspace...",
                  forms::vbOKOnly, "Failed to Create Raster:");
    txtOutput.SetFocus();
    return false;
  }
  // The folder's name alone decides, in any letter case. The trailing separator has to be gone by
  // now, or "/data/Store.gdb/" would not end in ".gdb".
  target.isGeodatabase = EndsWithIgnoringCase(target.folder, ".gdb");
  // The && keeps the version from being asked for a plain folder unless versionForEveryFolder is
  // set. Even then a low version refuses nothing there, as the test below also requires a
  // geodatabase.
  const bool versionBelow2 =
      (target.isGeodatabase || versionForEveryFolder) && ReturnArcGISVersionAlt(context.Application) < 2;
  if (target.isGeodatabase && versionBelow2) {
    forms::MsgBox(std::string("Problem:") + kCrLf +
                      "You have selected a File Geodatabase workspace, but your version of ArcGIS does not " + kCrLf +
                      "support file geodatabases.",
                  forms::vbOKOnly, "Invalid Workspace Specified:");
    txtOutput.SetFocus();
    return false;
  }
  const int64_t hWnd = context.Application ? context.Application->hWnd() : 0;
  if (target.isGeodatabase)
    target.workspace = host::FileGeodatabaseWorkspaceFactory().OpenFromFile(target.folder, hWnd);
  else
    target.workspace = host::RasterFolderWorkspaceFactory().OpenFromFile(target.folder, hWnd);
  const int32_t format = cbxFormat.ListIndex();
  // The list index selects from both vectors, so they must follow the order of the entries in
  // cbxFormat. An index outside them makes at() throw std::out_of_range; a negative one becomes a
  // huge size_t and ends the same way.
  target.formatKey = formatCodes.at(static_cast<size_t>(format));
  target.extension = formatExtensions.at(static_cast<size_t>(format));
  // A geodatabase folder that passed the version test is refused here whatever the format, so a
  // true result always comes with isGeodatabase false. rasterWords only picks the wording.
  if (target.isGeodatabase) {
    const std::string text =
        rasterWords.empty() ? std::string("Problem:") + kCrLf + "You have specified that the raster be saved as a '" +
                                  cbxFormat.Text() + "', but you have given a File Geodatabase workspace." + kCrLf +
                                  "File Geodatabases can only store File Geodatabase Rasters." + kCrLf +
                                  "Please change either the output format or the output workspace."
                            : std::string("Problem:") + kCrLf + kCrLf + "You have selected to save your " +
                                  std::string(rasterWords) + " raster as a " + cbxFormat.Text() + ", " + kCrLf +
                                  "but you have specified a File Geodatabase workspace to save the raster." + kCrLf +
                                  kCrLf + "File geodatabases can only store File Geodatabase rasters.  Either change " +
                                  kCrLf + "your format to 'File Geodatabase Raster', or select a different workspace.";
    forms::MsgBox(text, forms::vbOKOnly, "Incorrect Workspace Specified:");
    txtOutput.SetFocus();
    return false;
  }
  // Refused here, before anything is computed, rather than by the save at
  // the end of the run.
  if (!host::RasterFormat::IsValidName(target.formatKey, target.name)) {
    forms::MsgBox("'" + target.name + "' is not a valid " + cbxFormat.Text() + " name." + kCrLf + kCrLf +
                      "An ESRI GRID name begins with a letter and holds at most 13 letters, digits and " + kCrLf +
                      "underscores (A-Z, 0-9, _).  Please choose a shorter name or another output format.",
                  forms::vbOKOnly, "Invalid Output Name:");
    txtOutput.SetFocus();
    return false;
  }
  // An empty answer lets the format through.
  if (const std::string why = FormatRefusal(target.formatKey, cbxFormat.Text(), cells); !why.empty()) {
    forms::MsgBox(why, forms::vbOKOnly, "Invalid Output Format:");
    cbxFormat.SetFocus();
    return false;
  }
  return true;
}

std::string FormatRefusal(const std::string& formatKey, const std::string& formatName, OutputCells cells) {
  using host::RasterFormat;
  if (cells == OutputCells::Float32Surface) {
    if (RasterFormat::CanStore(formatKey, host::pixel_type::Float)) return "";
    return formatName + " cannot store the 32-bit floating-point cells of this raster without damaging them." + kCrLf +
           kCrLf + "Please choose ESRI GRID, Imagine Image or TIFF File.";
  }
  // Loss is tested before the pixel type, so a format that takes 8-bit cells but compresses with
  // losses is still refused, with the message that gives that reason.
  if (!RasterFormat::IsLossless(formatKey))
    return formatName + " compresses with losses: it would change the class values of this raster." + kCrLf + kCrLf +
           "Please choose ESRI GRID, Imagine Image, TIFF File or JPEG 2000 File.";
  // Class values are tested as unsigned 8-bit cells, which hold 0 to 255.
  if (RasterFormat::CanStore(formatKey, host::pixel_type::U8)) return "";
  return formatName + " cannot store the class values of this raster." + kCrLf + kCrLf +
         "Please choose ESRI GRID, Imagine Image, TIFF File or JPEG 2000 File.";
}

bool OfferToReplaceExisting(const OutputTarget& target, forms::TextBox& txtOutput, bool announceDeletion) {
  // An output a killed run had set aside is back (or gone) before the
  // existence test sees the folder.
  if (!target.isGeodatabase) RecoverSetAsideOutputs(target.folder);
  const std::string path = target.DatasetPath();
  // The only exit with true: even a successful set-aside below returns false, and the path is
  // tested afresh on the next call.
  if (!ExistFileDir(path)) return true;
  const int answer = forms::MsgBox("File '" + target.name + "' Already exists!" + kCrLf +
                                       "Would you like this tool to attempt to delete the existing file?",
                                   forms::vbYesNo, "File Exists:");
  if (answer == forms::vbYes) {
    // Name plus extension is the last part of DatasetPath, so the dataset opened here is the one
    // whose existence was just tested.
    auto folder = host::Query<host::RasterWorkspace>(target.workspace);
    auto existing = folder->OpenRasterDataset(target.name + target.extension);
    // Set aside, not deleted: the run that writes the new output deletes it,
    // any other ending puts it back.
    if (SetAsideForReplacement(existing)) {
      // This reference to the dataset is dropped before the path is tested again and a message box
      // waits for the user.
      existing.reset();
      if (announceDeletion && !ExistFileDir(path)) forms::MsgBox("File Deleted...");
    } else {
      forms::MsgBox("Unable to delete '" + target.name + "'..." + kCrLf +
                    "Please delete this file manually before attempting to create a new raster with this name.");
    }
  }
  txtOutput.SetFocus();
  return false;
}

}  // namespace quarnel
