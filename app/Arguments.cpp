/*
 * Turns the words of the command line into one Arguments record and supplies the help texts.
 * ParseArguments settles the form word first, since which options it accepts hangs on the form,
 * then walks the remaining words once from left to right, and checks what is required only after
 * the last of them. What it cannot accept ends in a UsageError, so a caller gets either a checked
 * record or one with help set, which may be incomplete. FormHelp builds its answer from the form's
 * own text and, for forms that hold the document, a shared note.
 */
#include "app/Arguments.h"

namespace app {

namespace {

// A word accepted here still needs its own text in FormText, or its help falls back to the general
// one, and an entry in HoldsDocument if it is to carry the holding note.
bool IsForm(const std::string& word) {
  return word == "new" || word == "add" || word == "layers" || word == "select" || word == "menu" || word == "run" ||
         word == "controls" || word == "gui";
}

// Gates the data file options and --name together, so that on any other form they reach the
// unknown-option error.
bool TakesLayers(const std::string& form) { return form == "new" || form == "add"; }

// The forms in parentheses repeat by hand the list in HoldsDocument; a change to one needs the
// same change in the other.
const char* const kHoldingNote =
    "DOC is held while this runs: another quarnel-host started on it (new, add, select, run, controls,\n"
    "gui) waits a few seconds, then refuses with exit status 2, naming the process that holds it.\n";

// Decides both that --command is accepted and, at the end of ParseArguments, that it is required.
bool TakesCommand(const std::string& form) { return form == "run" || form == "controls"; }

}  // namespace

std::string GeneralHelp() {
  return "usage: quarnel-host new|add|layers|select|menu|run|controls|gui DOC ...\n"
         "  new DOC [--force] [--raster PATH [--name NAME]]... [--features PATH [--name NAME]]...\n"
         "          [--table PATH [--name NAME]]...\n"
         "  add DOC [--raster PATH [--name NAME]]... [--features PATH [--name NAME]]... [--table PATH [--name "
         "NAME]]...\n"
         "  layers DOC\n"
         "  select DOC --layer NAME [--occurrence K] (--where FILTER | --clear)\n"
         "  menu DOC [--library PATH]\n"
         "  run DOC --command PROGID [--script SCRIPT.json] [--library PATH] [--verbose] [--log]\n"
         "  controls DOC --command PROGID [--script PARTIAL.json] [--library PATH]\n"
         "  gui DOC [--library PATH]\n"
         "Run 'quarnel-host COMMAND --help' for the details of a command; docs/scripts.md describes scripts.\n"
         "new, add, select, run, controls and gui hold DOC while they run: a second one on the same DOC\n"
         "waits a few seconds, then refuses, naming the process that holds it.\n";
}

namespace {

// Picks the text by comparing the form with each known word in turn. The holding note is left to
// FormHelp, so that its wording stands in one place.
std::string FormText(const std::string& form) {
  if (form == "new")
    return "usage: quarnel-host new DOC [--force] [--raster PATH [--name NAME]]...\n"
           "                           [--features PATH [--name NAME]]... [--table PATH [--name NAME]]...\n"
           "Creates the map document DOC holding the given layers and tables in the order given (the first\n"
           "given is the top layer). --raster adds a raster file or GRID directory as one layer (all its\n"
           "bands), --features a shapefile or a feature class inside a .gdb folder, --table a dBASE,\n"
           "CSV or text table or a table inside a .gdb folder. --name after a path names that layer; the\n"
           "name defaults to the file's base name. A relative PATH is taken from the working directory;\n"
           "the document stores absolute paths. Prints what it wrote.\n"
           "An existing DOC is refused (exit status 2): 'quarnel-host add' adds layers to it. --force\n"
           "replaces it, and with it every layer and setting it held.\n";
  if (form == "add")
    return "usage: quarnel-host add DOC [--raster PATH [--name NAME]]... [--features PATH [--name NAME]]...\n"
           "                           [--table PATH [--name NAME]]...\n"
           "Adds layers and tables to the existing map document DOC: the layers go on top of its layers in\n"
           "the order given (the first given is the top layer), the tables after its tables. The options\n"
           "are those of new. Every other part of DOC (its layers, tables and each extension's settings)\n"
           "stays as it was. Prints what it added and lists the document. A file that cannot be added\n"
           "leaves DOC unchanged (exit status 2).\n";
  if (form == "layers")
    return "usage: quarnel-host layers DOC\n"
           "Lists the layers of DOC in table-of-contents order (members of a group layer indented under it),\n"
           "then its standalone tables, one a line: kind, name, data source, and \"(invalid)\" when the data\n"
           "do not open.\n";
  // The parentheses in the usage line state a rule that ParseArguments enforces: exactly one of
  // --where and --clear.
  if (form == "select")
    return "usage: quarnel-host select DOC --layer NAME [--occurrence K] (--where FILTER | --clear)\n"
           "Selects the features of the feature layer NAME of DOC that FILTER takes and stores the selection\n"
           "in DOC, replacing the layer's selection; --clear selects nothing. FILTER is an attribute\n"
           "expression on the layer's fields in OGR's own SQL dialect, as ogrinfo -where takes it on a\n"
           "shapefile, and the same on a GeoPackage layer: \"PID IN (1, 2, 4)\", \"CLAY > 20 AND\n"
           "Name = 'loam'\", \"FID < 10\" (a field name in [brackets] is taken as one in double quotes).\n"
           "The data are opened read-only. A filter OGR cannot parse, one naming a field the layer lacks,\n"
           "one calling a function OGR's dialect lacks, and one still reading the layer after 60 seconds\n"
           "are refused (exit status 2) and DOC is left as it was. Commands that offer \"Use Only\n"
           "Selected\" points (statistics matrices, the Mahalanobis-distance raster, distances at points)\n"
           "use the stored selection, and start on that option when the layer has one. When two\n"
           "layers of DOC have the name NAME, --occurrence K takes the K-th of them in the order\n"
           "'quarnel-host layers' lists them (counted from 1). Every other part of DOC stays as it was.\n"
           "Prints how many features are selected.\n";
  if (form == "menu")
    return "usage: quarnel-host menu DOC [--library PATH]\n"
           "Loads the library (default: <program dir>/../lib/quarnel/libquarnel.so when installed,\n"
           "<program dir>/../lib/libquarnel.so in a build tree), starts it on DOC and prints each toolbar\n"
           "with its menus and submenus as an indented tree of captions; \"----\" separates groups.\n"
           "Each command shows its identifier in brackets, the PROGID that run and controls take. A submenu\n"
           "with no working command is left out.\n";
  if (form == "run")
    return "usage: quarnel-host run DOC --command PROGID [--script SCRIPT.json] [--library PATH] [--verbose] [--log]\n"
           "Opens DOC, loads the library, creates the command PROGID and clicks it, answering its dialogs\n"
           "with the actions of SCRIPT.json (docs/scripts.md lists the actions and every command's dialogs).\n"
           "Without --script the dialogs show on screen for you to answer (this needs a display).\n"
           "Reports the command shows are printed to standard output, error reports to standard error.\n"
           "DOC is saved afterwards (new layers, settings), unless another program has written it since it\n"
           "was opened: then it is left as that program made it, the run's document is saved beside it as\n"
           "NAME.unsaved.EXT, and an error report says so. Relative paths in the script are taken from\n"
           "the working directory.\n"
           "  --verbose  echo status-bar messages and each progress meter's step and percentage to standard\n"
           "             error (on the real clock at most four meter lines a second)\n"
           "  --log      print the host's call log to standard error at the end\n"
           "Exit status: 0 the command ran without an error report; 1 an error report was raised; 2 a usage\n"
           "error, an unreadable document or library, or a script that does not match the dialogs shown.\n";
  if (form == "gui")
    return "usage: quarnel-host gui DOC [--library PATH]\n"
           "Opens DOC in a window (this needs a display): the library's toolbars and menus, the map's layers\n"
           "and the map. A command chosen from a menu runs with its dialogs on screen; the layers it adds\n"
           "show in the list and the map. Closing the window saves DOC, asking first when it changed; a\n"
           "DOC another program has written meanwhile is not overwritten (see run --help).\n";
  if (form == "controls")
    return "usage: quarnel-host controls DOC --command PROGID [--script PARTIAL.json] [--library PATH]\n"
           "Opens DOC, creates the command PROGID and clicks it; when its first dialog shows, prints each\n"
           "control a script can reach (name, kind, the actions that take it, its current value, list\n"
           "items, hidden or disabled and why), then cancels the dialog. Items of one text in a list are\n"
           "told apart by their occurrence (and the data source of the layer or table they stand for).\n"
           "With --script, the actions of PARTIAL.json are played first (as run plays them) and the form\n"
           "listed is the one where the script stops: a later wizard step, or a dialog in the state the\n"
           "script left it. A script that does not match the dialogs stops with its mismatch (exit status\n"
           "2). The script must not press the button that starts the job: what it starts runs. Nothing\n"
           "else is computed and DOC is not saved. Exit status as for run.\n";
  // Reached for an empty form too, which is what ParseArguments leaves when --help is the first
  // word.
  return GeneralHelp();
}

}  // namespace

// The forms layers and menu are absent, and so give false, as does an empty or unknown word.
bool HoldsDocument(const std::string& form) {
  return form == "new" || form == "add" || form == "select" || form == "run" || form == "controls" || form == "gui";
}

// The inner parentheses are needed because + binds tighter than ?:. For "run" the note follows the
// text; for "layers" an empty string is added.
std::string FormHelp(const std::string& form) { return FormText(form) + (HoldsDocument(form) ? kHoldingNote : ""); }

// Options and the document may come in any order after the form word, because nothing is judged
// missing until the loop is done. One exception is --name, which refers back to the path before
// it.
Arguments ParseArguments(const std::vector<std::string>& args) {
  Arguments a;
  // Must come before args[0] is read, which is undefined on an empty vector.
  if (args.empty()) throw UsageError("no command given");
  // Help as the first word returns at once with an empty form; the words after it are not looked
  // at.
  if (args[0] == "--help" || args[0] == "-h") {
    a.help = true;
    return a;
  }
  // The form has to be known before the loop, as nearly every branch there tests it.
  if (!IsForm(args[0])) throw UsageError("unknown command '" + args[0] + "'");
  a.form = args[0];
  // Takes i by reference and moves it onto the value, so the loop's own ++i then steps past it.
  // With "run m --command P", i is 2 at the option, the call returns args[3] and leaves i at 3,
  // and the loop ends at 4. The next word is taken as it stands, even when it begins with a dash.
  auto value = [&](size_t& i) -> std::string {
    if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
    return args[++i];
  };
  for (size_t i = 1; i < args.size(); ++i) {
    // A reference into args, which does not change, so it still names the option after value() has
    // moved i.
    const std::string& arg = args[i];
    // Parsing goes on after this, so an unknown option later on the line is still refused.
    if (arg == "--help" || arg == "-h") {
      a.help = true;
    } else if (a.form == "new" && arg == "--force") {
      a.force = true;
    } else if (TakesLayers(a.form) && (arg == "--raster" || arg == "--features" || arg == "--table")) {
      // The kinds as the document spells them: "raster", "feature", "table".
      const std::string kind = arg == "--features" ? "feature" : arg.substr(2);
      // Appending keeps the order of the command line, which the help promises as the order of the
      // layers. The name starts as nullopt so that --name can tell an unnamed entry from a named
      // one.
      a.layers.push_back(LayerArgument{kind, value(i), std::nullopt});
    } else if (TakesLayers(a.form) && arg == "--name") {
      // The name goes to the last path given: "--raster a.tif --name A --raster b.tif" names the
      // first layer A and leaves the second unnamed. This check also protects back(), which is
      // undefined on an empty vector.
      if (a.layers.empty()) throw UsageError("--name must follow a --raster, --features or --table path");
      // Tests whether a name is present, not whether it has text, so an empty first name also
      // counts as given.
      if (a.layers.back().name) throw UsageError("--name is given twice for '" + a.layers.back().path + "'");
      a.layers.back().name = value(i);
    } else if (TakesCommand(a.form) && arg == "--command") {
      // A repeated --command replaces the earlier value, unlike --name and --where, which refuse a
      // second one.
      a.command = value(i);
    } else if ((a.form == "run" || a.form == "controls") && arg == "--script") {
      a.script = value(i);
    } else if ((TakesCommand(a.form) || a.form == "menu" || a.form == "gui") && arg == "--library") {
      a.library = value(i);
    } else if (a.form == "select" && arg == "--layer") {
      a.layer = value(i);
    } else if (a.form == "select" && arg == "--occurrence") {
      const std::string k = value(i);
      // The tests run from left to right so that std::stoi sees one to six digits and nothing
      // else: it cannot throw, and 999999 fits an int. "0", "-1", "+2" and "1000000" are refused,
      // while "007" passes as 7.
      if (k.empty() || k.size() > 6 || k.find_first_not_of("0123456789") != std::string::npos || std::stoi(k) < 1)
        throw UsageError("--occurrence needs a whole number from 1, not '" + k + "'");
      a.occurrence = std::stoi(k);
    } else if (a.form == "select" && arg == "--where") {
      // The optional records that the option was given, so an empty filter text still counts as a
      // filter here and in the check at the end.
      if (a.where) throw UsageError("--where is given twice");
      a.where = value(i);
    } else if (a.form == "select" && arg == "--clear") {
      a.clear = true;
    } else if (a.form == "run" && arg == "--verbose") {
      a.verbose = true;
    } else if (a.form == "run" && arg == "--log") {
      a.log = true;
    } else if (!arg.empty() && arg[0] == '-') {
      // Options of another form end here too: "layers m --force" reports --force as unknown for
      // layers. A document whose name begins with a dash has to be written with a path, such as
      // "./-m".
      throw UsageError("unknown option '" + arg + "' for '" + a.form + "'");
    } else if (a.document.empty()) {
      // The first bare word becomes the document; a second one is an error.
      a.document = arg;
    } else {
      throw UsageError("unexpected argument '" + arg + "'");
    }
  }
  // Has to precede the checks below, so that "select --help" works without a document or a layer.
  if (a.help) return a;
  if (a.document.empty()) throw UsageError("no map document given");
  if (TakesCommand(a.form) && a.command.empty()) throw UsageError("--command PROGID is required");
  if (a.form == "select") {
    if (a.layer.empty()) throw UsageError("--layer NAME is required");
    // The two sides are equal in just the wrong cases: neither option given (false and false) or
    // both given (true and true).
    if (a.clear == a.where.has_value()) throw UsageError("select needs either --where FILTER or --clear");
  }
  // Only add insists on a path; new may create a document without layers.
  if (a.form == "add" && a.layers.empty()) throw UsageError("add needs a --raster, --features or --table path");
  return a;
}

}  // namespace app
