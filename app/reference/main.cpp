// quarnel-script-reference: writes docs/scripts.md from the scripted
// driver's vocabulary and a look at every command of the library's menus,
// every step of its wizards included, on a document made around one DEM. Regenerate the reference with
//   cmake --build build --target script-reference
// The tests run it with --check, which fails while docs/scripts.md differs.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "app/ScriptReference.h"
#include "app/reference/ReferenceDocument.h"
#include "app/reference/ReferenceStarts.h"
#include "platform/host/app/LibraryLoader.h"
#include "platform/os/Files.h"

namespace {

constexpr const char* kUsage =
    "usage: quarnel-script-reference DEM [--library PATH] [--output FILE | --check FILE]\n"
    "Looks at every command of the library's menus on a map document holding the raster DEM and\n"
    "writes the script reference to standard output, to FILE (--output), or compares it with FILE\n"
    "(--check: exit 1 when they differ).\n";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The first line where two texts part, for the check's message.
std::string FirstDifference(const std::string& want, const std::string& have) {
  std::istringstream a(want), b(have);
  std::string x, y;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, x));
    const bool moreB = static_cast<bool>(std::getline(b, y));
    if (!moreA && !moreB) return "";
    if (!moreA || !moreB || x != y)
      return "line " + std::to_string(line) + ":\n  generated: " + (moreA ? x : "(end)") +
             "\n  in file:   " + (moreB ? y : "(end)");
  }
}

// The look runs on a copy, in a folder of its own (the application clears
// its session folder at each shut-down), so that nothing a dialog proposes
// depends on where the DEM lives.
std::string LookFolder() { return os::TempFolder() + "quarnel-reference-" + std::to_string(getpid()); }

int Generate(const std::string& dem, const std::string& library, std::string& text) {
  const std::string folder = LookFolder();
  os::CreateFolder(folder);
  const reference::ReferenceDocument document = reference::MakeReferenceDocument(dem, folder);
  const app::LoadedExtension extension = app::LoadExtension(library);
  const auto looks = app::LookAtCommands(extension, document.path, [&document](const std::string& progID) {
    return reference::LookStartsOf(progID, document);
  });
  // A look that met an error report still describes what it saw; say so.
  // A walk that no longer reaches its step describes nothing: the dialogs
  // changed and the walk must follow them.
  int status = 0;
  for (const auto& look : looks) {
    for (const auto& report : look.errors)
      std::fprintf(stderr, "quarnel-script-reference: %s reported while looking:\n%s\n", look.command.progID.c_str(),
                   report.c_str());
    for (const auto& failure : look.failures) {
      std::fprintf(stderr, "quarnel-script-reference: %s, %s (app/reference/ReferenceStarts.cpp)\n",
                   look.command.progID.c_str(), failure.c_str());
      status = 2;
    }
  }
  text = app::WriteScriptReference(looks, folder);
  // A dialog that proposes the library's own folder shows none of this machine's paths either.
  std::error_code ec;
  const std::string libraryFolder =
      std::filesystem::weakly_canonical(extension.library->Path(), ec).parent_path().string() + "/";
  // The values have already lost the temporary folder, so a library under it
  // (a checkout in /tmp) is found in that spelling.
  std::string spelled = libraryFolder;
  const std::string temp = os::TempFolder();
  if (!temp.empty() && spelled.rfind(temp, 0) == 0) spelled = "<temporary folder>/" + spelled.substr(temp.size());
  for (const std::string& place : {libraryFolder, spelled})
    for (size_t at; !ec && (at = text.find(place)) != std::string::npos;)
      text.replace(at, place.size(), "<library folder>/");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string dem, library, output, check;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--library" && hasValue) {
      library = args[++i];
    } else if (args[i] == "--output" && hasValue) {
      output = args[++i];
    } else if (args[i] == "--check" && hasValue) {
      check = args[++i];
    } else if (dem.empty() && !args[i].empty() && args[i][0] != '-') {
      dem = args[i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (dem.empty() || (!output.empty() && !check.empty())) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string text;
  int status = 0;
  try {
    status = Generate(os::AbsolutePath(dem), library, text);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnel-script-reference: %s\n", e.what());
    status = 2;
  }
  try {
    os::DeleteTree(LookFolder());
    os::RemoveSessionTempFolder();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnel-script-reference: %s\n", e.what());
  }
  if (status != 0) return status;
  if (!check.empty()) {
    const std::string difference = FirstDifference(text, ReadFile(check));
    if (difference.empty()) return 0;
    std::fprintf(stderr,
                 "%s is out of date: the forms or the script vocabulary changed. Regenerate it with\n"
                 "  cmake --build build --target script-reference\nFirst difference, %s\n",
                 check.c_str(), difference.c_str());
    return 1;
  }
  if (output.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  os::WriteFileAtomic(output, text);
  return 0;
}
