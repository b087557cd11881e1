#pragma once
// The command line of quarnel-host: one form word, the document, then
// options. A usage error is reported with the form's help.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One data file given to "new" or "add": kind is "raster", "feature"
// (--features) or "table", the document's own spelling.
struct LayerArgument {
  std::string kind;
  std::string path;
  std::optional<std::string> name;
  // --layer: the dataset of the GeoPackage (or .gdb) `path` by its name,
  // which a path below the package cannot give when it holds "/" or ends
  // in ".gpkg".
  std::optional<std::string> dataset;
};

struct Arguments {
  std::string form;  // "new", "add", "layers", "select", "menu", "run", "controls", "gui"
  bool help = false;
  std::string document;
  std::vector<LayerArgument> layers;  // new, add
  bool force = false;                 // new: replace an existing document
  std::string command;                // run, controls
  std::string script;                 // run, controls
  std::string layer;                  // select: --layer
  int occurrence = 0;                 // select: --occurrence (1-based), 0 when not given
  std::optional<std::string> where;   // select: --where
  bool clear = false;                 // select: --clear
  std::string library;                // menu, run: --library
  bool verbose = false;
  bool log = false;
};

// Throws UsageError naming what is wrong.
Arguments ParseArguments(const std::vector<std::string>& args);

std::string GeneralHelp();
// The forms that hold their document while they run (one process at a time).
bool HoldsDocument(const std::string& form);
std::string FormHelp(const std::string& form);

}  // namespace app
