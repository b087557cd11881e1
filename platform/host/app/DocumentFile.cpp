/*
 * Turns the JSON text of a map document into a MapDocument and back, and edits such text in place
 * for two narrow changes. Reading bounds and parses the text, then a Reader walks the JSON,
 * building layers, tables and selection; a wrong value throws a Problem naming its place, which
 * ParseMapDocument turns into an error naming the file. Extension streams and unfamiliar top-level
 * sections are instead kept as raw JSON text, so that writing can put them back. Writing mirrors
 * the reader's shapes, so a change to one side needs the same change on the other. Layers and
 * tables must be loaded before the selected item, which is stored as a path of list indexes.
 */
#include "platform/host/app/DocumentFile.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/host/app/ByteEscapes.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/render/ColorRamp.h"
#include "platform/host/render/Renderer.h"
#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"
#include "platform/os/UserJson.h"

namespace host {

using nlohmann::json;

namespace {

const char* kDocumentClass = "MapDocument";
// Written by MapDocumentText and compared in Reader::Document, whose failure message spells the
// same text out again; the two must change together.
const char* kFormat = "quarnel-map-document";
// The top-level sections this reader reads; any other is kept unread.
const std::set<std::string> kKnownSections = {"format",       "version",      "maps",
                                              "selectedItem", "tableWindows", "extensions"};
// 1,048,576 colours, the cap the stretch ramp passes to ArrayAt in place of the general one.
constexpr size_t kMaxRampColors = 1u << 20;
// The cap ArrayAt applies where a caller gives no smaller one.
constexpr size_t kMaxListItems = 10000000;

// A problem at a place in the document ("maps[0].layers[2].name").
struct Problem {
  // Empty when the document itself lacks a member; ParseMapDocument then shows 'what' alone.
  std::string where;
  std::string what;
};

// Throws a Problem rather than an Error because the file's path is not known here. Being noreturn,
// it may end a function that has a value to return, as Renderer does.
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw Problem{where, what}; }

// 'where' names the object, not the key. The reference points into the parsed document and is good
// only as long as that is. A member holding null counts as present.
const json& Member(const json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) Fail(where, std::string("'") + key + "' is missing");
  return *it;
}

// nullptr means the key is absent. A key holding null gives a pointer to that null, so callers
// that take null as "none" test for it themselves.
const json* Optional(const json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Sub("", "maps") gives "maps" and Sub("maps[0]", "name") gives "maps[0].name".
std::string Sub(const std::string& where, const char* key) { return where.empty() ? key : where + "." + key; }
std::string Index(const std::string& where, size_t i) { return where + "[" + std::to_string(i) + "]"; }

const json& ObjectAt(const json& value, const std::string& where) {
  if (!value.is_object()) Fail(where, "must be an object");
  return value;
}

// The size is checked before a caller reads any item or sizes anything by it. A list of exactly
// maxItems passes.
const json& ArrayAt(const json& value, const std::string& where, size_t maxItems = kMaxListItems) {
  if (!value.is_array()) Fail(where, "must be a list");
  if (value.size() > maxItems) Fail(where, "holds more than " + std::to_string(maxItems) + " items");
  return value;
}

// The limit counts bytes, not characters, and the text is measured as it stands in the JSON,
// before any unescaping.
std::string StringAt(const json& value, const std::string& where) {
  if (!value.is_string()) Fail(where, "must be a text");
  const auto& s = value.get_ref<const std::string&>();
  if (s.size() > kMaxStringBytes) Fail(where, "is longer than 4 MiB");
  return s;
}

bool BoolAt(const json& value, const std::string& where) {
  if (!value.is_boolean()) Fail(where, "must be true or false");
  return value.get<bool>();
}

// Whole numbers within low and high, both included. A number with a fraction part, even 3.0, is
// parsed as floating point and so refused.
int64_t IntegerAt(const json& value, const std::string& where, int64_t low, int64_t high) {
  int64_t v = 0;
  // The parser stores non-negative numbers as unsigned, so this case comes first. Beyond the int64
  // maximum the cast would turn the value negative, and the range test below could then judge the
  // wrong number.
  if (value.is_number_unsigned()) {
    uint64_t u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) Fail(where, "is out of range");
    v = static_cast<int64_t>(u);
  } else if (value.is_number_integer()) {
    v = value.get<int64_t>();
  } else {
    Fail(where, "must be a whole number");
  }
  if (v < low || v > high) Fail(where, "must lie between " + std::to_string(low) + " and " + std::to_string(high));
  return v;
}

// The narrowing cast loses nothing as long as low and high themselves fit in 32 bits, as the
// defaults do.
int32_t Int32At(const json& value, const std::string& where, int64_t low = std::numeric_limits<int32_t>::min(),
                int64_t high = std::numeric_limits<int32_t>::max()) {
  return static_cast<int32_t>(IntegerAt(value, where, low, high));
}

double NumberAt(const json& value, const std::string& where) {
  if (!value.is_number()) Fail(where, "must be a number");
  return value.get<double>();
}

std::string Unescaped(const std::string& text, const std::string& where) {
  auto bytes = UnescapeBytes(text);
  if (!bytes) Fail(where, "holds a '%' that is not followed by two hex digits");
  return *bytes;
}

// Joins a relative path to the document's folder and tidies it: "../dem/" in "/data/maps" becomes
// "/data/dem/", then "/data/dem" once the closing slash is dropped. An absolute path is returned
// untouched, and a bare "/" would keep its slash.
std::string ResolvePath(const std::string& path, const std::string& documentFolder) {
  if (path.empty() || path.front() == '/' || documentFolder.empty()) return path;
  std::string resolved = (std::filesystem::path(documentFolder) / path).lexically_normal().string();
  while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  return resolved;
}

// --- reading ----------------------------------------------------------------

struct Reader {
  // The absolute folder of the document, against which relative workspaces are resolved.
  std::string folder;
  // Not owned, and may be null, in which case the notes are dropped.
  std::vector<std::string>* warnings;

  // Data another program holds locked leave their layer or table out of
  // every list a command shows: said, as the reader's other warnings are.
  void NoteHeldLocked(const std::string& what, const std::string& name, const std::string& failure) {
    // The cause is recognised by the text of the failure message, so the data layer's message must
    // go on containing kPackageHeldLocked. Other open failures give no warning here.
    if (warnings && failure.find(kPackageHeldLocked) != std::string::npos)
      warnings->push_back(what + " '" + name + "' cannot be used: " + failure);
  }

  // A null source is legal and gives nullopt: the layer or table then has a name but no data.
  // SourceJson writes the same null.
  std::optional<DataSource> Source(const json& value, const std::string& where) {
    if (value.is_null()) return std::nullopt;
    ObjectAt(value, where);
    DataSource s;
    bool escaped = false;
    // One flag covers both the workspace and the dataset; workspaceKind is read as it stands.
    if (const json* e = Optional(value, "escaped")) escaped = BoolAt(*e, Sub(where, "escaped"));
    // A name is checked as the bytes it stands for.
    auto name = [&](const char* key) {
      const std::string at = Sub(where, key);
      std::string text = StringAt(Member(value, key, where), at);
      if (escaped) text = Unescaped(text, at);
      if (text.empty()) Fail(at, "is empty");
      return text;
    };
    // Unescaping comes before resolving, so the folder is joined to the real bytes of the path and
    // not to their '%' form.
    s.workspace = ResolvePath(name("workspace"), folder);
    s.workspaceKind = StringAt(Member(value, "workspaceKind", where), Sub(where, "workspaceKind"));
    if (!IsKnownWorkspaceKind(s.workspaceKind))
      Fail(Sub(where, "workspaceKind"), "'" + s.workspaceKind + "' is not a workspace kind");
    s.dataset = name("dataset");
    // SourceJson always writes "band", as null when there is none, so null must mean the same as a
    // missing key.
    if (const json* band = Optional(value, "band"); band && !band->is_null())
      s.band = Int32At(*band, Sub(where, "band"), 0, 65535);
    return s;
  }

  // Exactly three whole numbers from 0 to 255.
  std::shared_ptr<RgbColor> Color(const json& value, const std::string& where) {
    ArrayAt(value, where);
    if (value.size() != 3) Fail(where, "must be [red, green, blue]");
    return std::make_shared<RgbColor>(Int32At(value[0], Index(where, 0), 0, 255),
                                      Int32At(value[1], Index(where, 1), 0, 255),
                                      Int32At(value[2], Index(where, 2), 0, 255));
  }

  // Null gives no renderer. Most members may be left out, and the new renderer then keeps its own
  // defaults; an unknown type fails the whole document.
  std::shared_ptr<RasterRenderer> Renderer(const json& value, const std::string& where) {
    if (value.is_null()) return nullptr;
    ObjectAt(value, where);
    std::string type = StringAt(Member(value, "type", where), Sub(where, "type"));
    if (type == "stretch") {
      auto r = std::make_shared<StretchRenderer>();
      if (const json* v = Optional(value, "stretchType")) r->SetStretchType(Int32At(*v, Sub(where, "stretchType")));
      if (const json* v = Optional(value, "bandIndex")) r->SetBandIndex(Int32At(*v, Sub(where, "bandIndex"), 0, 65535));
      if (const json* v = Optional(value, "stdDevs")) {
        double d = NumberAt(*v, Sub(where, "stdDevs"));
        // Zero and negative widths are refused along with values that are not finite.
        if (!std::isfinite(d) || d <= 0) Fail(Sub(where, "stdDevs"), "must be a positive number");
        r->SetStandardDeviationsParam(d);
      }
      if (const json* v = Optional(value, "ramp"); v && !v->is_null()) {
        std::string at = Sub(where, "ramp");
        ArrayAt(*v, at, kMaxRampColors);
        std::vector<std::shared_ptr<RgbColor>> colors;
        for (size_t i = 0; i < v->size(); ++i) colors.push_back(Color((*v)[i], Index(at, i)));
        auto ramp = std::make_shared<AlgorithmicColorRamp>();
        // The end colours are taken before the move empties the vector. An empty list, which
        // RendererJson writes for a ramp not yet created, still gives a ramp object but sets no
        // colours on it.
        if (!colors.empty()) {
          ramp->SetFromColor(colors.front());
          ramp->SetToColor(colors.back());
          ramp->SetCreatedColors(std::move(colors));
        }
        r->SetColorRamp(ramp);
      }
      return r;
    }
    if (type == "uniqueValue") {
      auto r = std::make_shared<UniqueValueRenderer>();
      std::string field;
      if (const json* v = Optional(value, "field")) field = StringAt(*v, Sub(where, "field"));
      std::string at = Sub(where, "headings");
      const json& headings = ArrayAt(Member(value, "headings", where), at, 65536);
      // The heading count, and below it each class count, is set before anything is stored by
      // index. The caps on both lists keep the casts to int32_t from overflowing.
      r->SetHeadingCount(static_cast<int32_t>(headings.size()));
      for (size_t h = 0; h < headings.size(); ++h) {
        std::string hw = Index(at, h);
        ObjectAt(headings[h], hw);
        auto hi = static_cast<int32_t>(h);
        // The document holds a single field name for the renderer, so the same one is set at each
        // heading.
        r->SetField(hi, field);
        if (const json* v = Optional(headings[h], "text")) r->SetHeading(hi, StringAt(*v, Sub(hw, "text")));
        std::string cw = Sub(hw, "classes");
        const json& classes = ArrayAt(Member(headings[h], "classes", hw), cw, 1000000);
        r->SetClassCount(hi, static_cast<int32_t>(classes.size()));
        for (size_t i = 0; i < classes.size(); ++i) {
          std::string iw = Index(cw, i);
          ObjectAt(classes[i], iw);
          auto ii = static_cast<int32_t>(i);
          // The value is the one member a class must have; label and colour may be missing, and
          // without a colour no symbol is set.
          r->SetValue(hi, ii, StringAt(Member(classes[i], "value", iw), Sub(iw, "value")));
          if (const json* v = Optional(classes[i], "label")) r->SetLabel(hi, ii, StringAt(*v, Sub(iw, "label")));
          if (const json* v = Optional(classes[i], "color")) {
            auto symbol = std::make_shared<SimpleFillSymbol>();
            symbol->SetColor(Color(*v, Sub(iw, "color")));
            r->SetSymbol(hi, ii, symbol);
          }
        }
      }
      return r;
    }
    Fail(Sub(where, "type"), "'" + type + "' is not a renderer type");
  }

  // Builds one layer and, for a group, its members by recursion. 'depth' is the number of groups
  // around the layer, 0 at the top of the map.
  std::shared_ptr<Layer> LayerAt(const json& value, const std::string& where, int depth) {
    ObjectAt(value, where);
    std::string kind = StringAt(Member(value, "kind", where), Sub(where, "kind"));
    std::string name = StringAt(Member(value, "name", where), Sub(where, "name"));
    bool visible = true;
    if (const json* v = Optional(value, "visible")) visible = BoolAt(*v, Sub(where, "visible"));
    std::shared_ptr<Layer> layer;
    if (kind == kRasterLayerKind) {
      auto source = Source(Member(value, "dataSource", where), Sub(where, "dataSource"));
      std::shared_ptr<RasterRenderer> renderer;
      if (const json* v = Optional(value, "renderer")) renderer = Renderer(*v, Sub(where, "renderer"));
      // MakeDocumentLayer makes a RasterLayer for this kind, so the query fits. Whether the data
      // opened is learned from OpenFailure, and the layer stays in the map either way.
      auto raster = Query<RasterLayer>(MakeDocumentLayer(kind, name, source));
      NoteHeldLocked("the layer", name, raster->OpenFailure());
      raster->SetRenderer(renderer);
      layer = raster;
    } else if (kind == kFeatureLayerKind) {
      auto source = Source(Member(value, "dataSource", where), Sub(where, "dataSource"));
      std::vector<int32_t> selection;
      // Tells an empty list from a missing or null one: the first calls Select with no ids, the
      // second leaves the selection alone.
      bool hasSelection = false;
      if (const json* v = Optional(value, "selection"); v && !v->is_null()) {
        std::string at = Sub(where, "selection");
        ArrayAt(*v, at);
        hasSelection = true;
        // Ids run from 0 up; a negative one fails the document.
        for (size_t i = 0; i < v->size(); ++i) selection.push_back(Int32At((*v)[i], Index(at, i), 0));
      }
      if (const json* v = Optional(value, "renderer"); v && !v->is_null())
        Fail(Sub(where, "renderer"), "a feature layer has no renderer here");
      auto feature = Query<FeatureLayer>(MakeDocumentLayer(kind, name, source));
      NoteHeldLocked("the layer", name, feature->OpenFailure());
      if (hasSelection) feature->Select(selection);
      layer = feature;
    } else if (kind == "group") {
      // With a limit of N, groups at depths 0 to N-1 are accepted, so the deepest plain layer sits
      // at depth N and its path has N+1 indexes. SelectedItem uses that same bound.
      if (depth >= kMaxGroupDepth) Fail(where, "group layers are nested too deeply");
      auto group = std::make_shared<GroupLayer>();
      group->SetName(name);
      std::string at = Sub(where, "layers");
      const json& members = ArrayAt(Member(value, "layers", where), at);
      // Members are added in list order, because the indexes of selectedItem count along that
      // list.
      for (size_t i = 0; i < members.size(); ++i) group->Add(LayerAt(members[i], Index(at, i), depth + 1));
      layer = group;
    } else {
      Fail(Sub(where, "kind"), "'" + kind + "' is not a layer kind (raster, feature, group)");
    }
    layer->SetVisible(visible);
    return layer;
  }

  // Unlike the rest of the reader, a bad value here does not fail the document: the stream as a
  // whole is refused with a warning, and Document keeps its raw JSON. It is all or nothing, so
  // values read before the bad one are discarded.
  std::optional<std::vector<Variant>> Stream(const json& value, const std::string& where) {
    // Returns nullopt itself, so that each check below can warn and leave in one statement.
    auto drop = [&](const std::string& why) {
      if (warnings) warnings->push_back(where + ": " + why + "; the stream is kept unread");
      return std::nullopt;
    };
    if (!value.is_array()) return drop("must be a list");
    if (value.size() > kMaxStreamValues) return drop("holds more than 1000000 values");
    std::vector<Variant> values;
    values.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
      const json& item = value[i];
      std::string at = Index(where, i);
      if (!item.is_object()) return drop(at + " must be an object");
      auto vt = item.find("vt");
      if (vt == item.end() || !vt->is_string()) return drop(at + ".vt is missing");
      const std::string& kind = vt->get_ref<const std::string&>();
      auto v = item.find("v");
      bool has = v != item.end();
      if (kind == "EMPTY") {
        values.emplace_back();
      } else if (kind == "NULL") {
        values.push_back(Variant::Null());
      } else if (kind == "I2" || kind == "I4") {
        if (!has || !(v->is_number_integer() || v->is_number_unsigned())) return drop(at + ".v must be a whole number");
        // Too large an unsigned number is held at the int64 maximum so that the range tests below
        // refuse it. Converted directly, 18446744073709551615 would become -1 and pass as a valid
        // I2 or I4.
        int64_t n = v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)
                        ? INT64_MAX
                        : v->get<int64_t>();
        if (kind == "I2") {
          if (n < INT16_MIN || n > INT16_MAX) return drop(at + ".v is out of the I2 range");
          values.emplace_back(static_cast<int16_t>(n));
        } else {
          if (n < INT32_MIN || n > INT32_MAX) return drop(at + ".v is out of the I4 range");
          values.emplace_back(static_cast<int32_t>(n));
        }
      } else if (kind == "R8") {
        if (has && v->is_number()) {
          // A whole number such as 2 is accepted too and becomes 2.0.
          values.emplace_back(v->get<double>());
        } else if (has && v->is_string() && (*v == "NaN" || *v == "Infinity" || *v == "-Infinity")) {
          // JSON has no numbers for these, so StreamValueJson writes them as the three texts
          // accepted here.
          double d = *v == "NaN" ? std::numeric_limits<double>::quiet_NaN() : (*v == "Infinity" ? HUGE_VAL : -HUGE_VAL);
          values.emplace_back(d);
        } else {
          return drop(at + ".v must be a number");
        }
      } else if (kind == "BSTR") {
        if (!has || !v->is_string()) return drop(at + ".v must be a text");
        if (v->get_ref<const std::string&>().size() > kMaxStringBytes) return drop(at + ".v is longer than 4 MiB");
        auto escaped = item.find("escaped");
        if (escaped != item.end() && !escaped->is_boolean()) return drop(at + ".escaped must be true or false");
        // The bytes a text stands for may be other than UTF-8; the flag says that StreamValueJson
        // escaped them.
        if (escaped != item.end() && escaped->get<bool>()) {
          auto bytes = UnescapeBytes(v->get_ref<const std::string&>());
          if (!bytes) return drop(at + ".v holds a '%' that is not followed by two hex digits");
          values.emplace_back(std::move(*bytes));
        } else {
          values.emplace_back(v->get<std::string>());
        }
      } else if (kind == "BOOL") {
        if (!has || !v->is_boolean()) return drop(at + ".v must be true or false");
        values.emplace_back(v->get<bool>());
      } else {
        // The unknown kind is cut to 64 bytes so that a huge text cannot swell the warning.
        return drop(at + ".vt '" + kind.substr(0, 64) + "' is not a stream value kind");
      }
    }
    return values;
  }

  // Follows a path of indexes down from the map: [2, 0] is the first member of the third top-level
  // layer. It looks in the map as already built, so layers and tables must have been added before.
  std::shared_ptr<os::Object> SelectedItem(const json& value, const Map& map, const std::string& where) {
    if (value.is_null()) return nullptr;
    ObjectAt(value, where);
    // The range 0 to 0 admits a single value, as a document holds exactly one map.
    Int32At(Member(value, "map", where), Sub(where, "map"), 0, 0);
    std::string kind = StringAt(Member(value, "kind", where), Sub(where, "kind"));
    std::string at = Sub(where, "path");
    const json& path = ArrayAt(Member(value, "path", where), at, kMaxGroupDepth + 1);
    if (path.empty()) Fail(at, "is empty");
    if (kind == "table") {
      if (path.size() != 1) Fail(at, "must hold one index for a table");
      // With no tables the upper bound is -1, so any index is refused.
      int32_t i = Int32At(path[0], Index(at, 0), 0, map.StandaloneTableCount() - 1);
      return map.StandaloneTable(i);
    }
    if (kind != "layer") Fail(Sub(where, "kind"), "must be \"layer\" or \"table\"");
    std::vector<std::shared_ptr<Layer>> level = map.Layers(false);
    std::shared_ptr<Layer> layer;
    for (size_t k = 0; k < path.size(); ++k) {
      // Reached with an empty level when the map or a group has no layers, or when the step before
      // landed on a plain layer: if layer 1 is a raster, [1, 0] fails at path[1]. It also keeps
      // the upper bound below from being -1.
      if (level.empty()) Fail(Index(at, k), "points into a layer that holds no layers");
      int32_t i = Int32At(path[k], Index(at, k), 0, static_cast<int64_t>(level.size()) - 1);
      layer = level[static_cast<size_t>(i)];
      auto group = TryQuery<GroupLayer>(layer);
      // A plain layer leaves an empty level, which is fine if the path ends here and fails on the
      // next step if it does not.
      level = group ? group->Layers() : std::vector<std::shared_ptr<Layer>>{};
    }
    return layer;
  }

  // Checks format and version first, so that a file of another kind is refused for that reason and
  // not for some detail deeper in.
  std::shared_ptr<MapDocument> Document(const json& root) {
    ObjectAt(root, "the document");
    const json& format = Member(root, "format", "");
    if (!format.is_string() || format != kFormat) Fail("format", "must be \"quarnel-map-document\"");
    int32_t version = Int32At(Member(root, "version", ""), "version");
    if (version != 1) Fail("version", std::to_string(version) + " is not a supported version (1)");
    const json& maps = ArrayAt(Member(root, "maps", ""), "maps");
    if (maps.size() != 1) Fail("maps", "must hold exactly one map");
    auto document = std::make_shared<MapDocument>();
    // The new document already has its map; it is filled in place rather than replaced.
    auto map = document->FocusMap();
    const json& m = ObjectAt(maps[0], "maps[0]");
    map->SetName(StringAt(Member(m, "name", "maps[0]"), "maps[0].name"));
    // Checked for its type but otherwise unused, since there is one map to focus. MapDocumentText
    // writes it as true.
    if (const json* v = Optional(m, "focus")) BoolAt(*v, "maps[0].focus");
    if (const json* layers = Optional(m, "layers")) {
      ArrayAt(*layers, "maps[0].layers");
      for (size_t i = 0; i < layers->size(); ++i)
        map->AppendLayer(LayerAt((*layers)[i], Index("maps[0].layers", i), 0));
    }
    if (const json* tables = Optional(m, "standaloneTables")) {
      ArrayAt(*tables, "maps[0].standaloneTables");
      for (size_t i = 0; i < tables->size(); ++i) {
        std::string at = Index("maps[0].standaloneTables", i);
        ObjectAt((*tables)[i], at);
        auto table = std::make_shared<StandaloneTable>();
        table->SetName(StringAt(Member((*tables)[i], "name", at), Sub(at, "name")));
        auto source = Source(Member((*tables)[i], "dataSource", at), Sub(at, "dataSource"));
        // A table with a null source is kept by name, so the indexes of the tables after it stay
        // right.
        if (source) table->CreateFromSource(*source);
        NoteHeldLocked("the table", table->Name(), table->OpenFailure());
        map->AddStandaloneTable(table);
      }
    }
    // Must follow the layers and tables, whose lists the path indexes into.
    if (const json* v = Optional(root, "selectedItem"))
      document->SetSelectedItem(SelectedItem(*v, *map, "selectedItem"));
    if (const json* windows = Optional(root, "tableWindows")) {
      ArrayAt(*windows, "tableWindows", 100000);
      for (size_t i = 0; i < windows->size(); ++i) {
        std::string at = Index("tableWindows", i);
        const json& w = ObjectAt((*windows)[i], at);
        // Members missing from the document keep the defaults of TableWindowState; the table name
        // alone is required.
        TableWindowState state;
        state.table = StringAt(Member(w, "table", at), Sub(at, "table"));
        if (const json* v = Optional(w, "selectionAction"))
          state.selectionAction = Int32At(*v, Sub(at, "selectionAction"));
        if (const json* v = Optional(w, "showAliasNames")) state.showAliasNames = BoolAt(*v, Sub(at, "showAliasNames"));
        if (const json* v = Optional(w, "fieldOrder")) state.fieldOrder = Int32At(*v, Sub(at, "fieldOrder"));
        if (const json* v = Optional(w, "visible")) state.visible = BoolAt(*v, Sub(at, "visible"));
        document->TableWindows().push_back(state);
      }
    }
    if (const json* extensions = Optional(root, "extensions"); extensions && !extensions->is_null()) {
      ObjectAt(*extensions, "extensions");
      for (auto it = extensions->begin(); it != extensions->end(); ++it) {
        if (it.key().size() > 1024) Fail("extensions", "holds a program identifier longer than 1024 bytes");
        // A stream that reads well goes to Streams; a refused one goes to UnreadStreams as JSON
        // text, which MapDocumentText parses and writes back.
        auto stream = Stream(it.value(), "extensions." + it.key());
        if (stream)
          document->Streams()[it.key()] = std::move(*stream);
        else
          document->UnreadStreams()[it.key()] = it.value().dump();
      }
    }
    // Runs over the top level once more to collect what nothing above has read. The key is cut to
    // 64 bytes in the warning but kept whole in the document.
    for (auto it = root.begin(); it != root.end(); ++it) {
      if (kKnownSections.count(it.key())) continue;
      if (warnings)
        warnings->push_back("'" + it.key().substr(0, 64) + "' is not a section of the document; it is kept unread");
      document->UnknownSections()[it.key()] = it.value().dump();
    }
    return document;
  }
};

// --- writing ----------------------------------------------------------------

// A path that is not UTF-8 (a folder or file named in Latin-1) keeps its
// bytes, escaped, so that the layer opens again when the document is read.
json SourceJson(const std::optional<DataSource>& source) {
  if (!source) return nullptr;
  // If either name is not UTF-8 both are escaped, since the reader has one flag for the two. Left
  // as they are, the bad bytes would be replaced when the JSON text is made, and the path lost.
  const bool escaped = !os::IsValidUtf8(source->workspace) || !os::IsValidUtf8(source->dataset);
  json j{{"workspace", escaped ? EscapeBytes(source->workspace) : source->workspace},
         {"workspaceKind", source->workspaceKind},
         {"dataset", escaped ? EscapeBytes(source->dataset) : source->dataset},
         {"band", nullptr}};
  // Tests for presence, not value: band 0 is a real band.
  if (source->band) j["band"] = *source->band;
  if (escaped) j["escaped"] = true;
  return j;
}

// Names are shown, not opened: one that is not UTF-8 is read as cp1252, as
// a text file would be.
std::string NameText(const std::string& name) { return os::TextAsUtf8(name); }

// A missing colour is written as black, because the reader insists on three numbers.
json ColorJson(const std::shared_ptr<RgbColor>& c) {
  if (!c) return json::array({0, 0, 0});
  return json::array({c->Red(), c->Green(), c->Blue()});
}

// The counterpart of Reader::Renderer. A renderer of neither type is written as null and so reads
// back as none.
json RendererJson(const std::shared_ptr<RasterRenderer>& renderer) {
  if (auto s = TryQuery<StretchRenderer>(renderer)) {
    json ramp = json::array();
    // A ramp that is missing or not yet created gives an empty list.
    if (auto r = s->ColorRamp(); r && r->Created())
      for (const auto& c : r->Colors()) ramp.push_back(ColorJson(c));
    return json{{"type", "stretch"},
                {"stretchType", s->StretchType()},
                {"bandIndex", s->BandIndex()},
                {"stdDevs", s->StandardDeviationsParam()},
                {"ramp", ramp}};
  }
  if (auto u = TryQuery<UniqueValueRenderer>(renderer)) {
    json headings = json::array();
    for (int32_t h = 0; h < u->HeadingCount(); ++h) {
      json classes = json::array();
      for (int32_t i = 0; i < u->ClassCount(h); ++i) {
        auto symbol = u->Symbol(h, i);
        classes.push_back(json{{"value", u->Value(h, i)},
                               {"label", u->Label(h, i)},
                               {"color", ColorJson(symbol ? symbol->Color() : nullptr)}});
      }
      headings.push_back(json{{"text", u->Heading(h)}, {"classes", classes}});
    }
    return json{{"type", "uniqueValue"}, {"field", u->Field()}, {"headings", headings}};
  }
  return nullptr;
}

// A layer on data that lives only in this session (an engine result no
// command saved) has no data source a later session could open: the
// document leaves it out rather than keep a layer that opens greyed.
bool OnSessionDataOnly(const std::shared_ptr<Layer>& layer) {
  // No source is the mark of session data. A group is never judged so, even if all its members are
  // left out; it is then saved empty.
  if (auto raster = TryQuery<RasterLayer>(layer)) return !raster->Source();
  if (auto feature = TryQuery<FeatureLayer>(layer)) return !feature->Source();
  return false;
}

// Both the writing of layers and FindLayerPath go through this filter. They must agree, or a saved
// index would count layers that are not in the file.
std::vector<std::shared_ptr<Layer>> SavedLayers(const std::vector<std::shared_ptr<Layer>>& layers) {
  std::vector<std::shared_ptr<Layer>> kept;
  for (const auto& layer : layers)
    if (!OnSessionDataOnly(layer)) kept.push_back(layer);
  return kept;
}

json LayerJson(const std::shared_ptr<Layer>& layer) {
  json j{{"name", NameText(layer->Name())}, {"visible", layer->Visible()}};
  if (auto group = TryQuery<GroupLayer>(layer)) {
    j["kind"] = "group";
    json members = json::array();
    for (const auto& member : SavedLayers(group->Layers())) members.push_back(LayerJson(member));
    j["layers"] = members;
  } else if (auto raster = TryQuery<RasterLayer>(layer)) {
    j["kind"] = kRasterLayerKind;
    j["dataSource"] = SourceJson(raster->Source());
    j["renderer"] = RendererJson(raster->Renderer());
  } else if (auto feature = TryQuery<FeatureLayer>(layer)) {
    j["kind"] = kFeatureLayerKind;
    j["dataSource"] = SourceJson(feature->Source());
    j["selection"] = feature->SelectedIDs();
    j["renderer"] = nullptr;
  }
  return j;
}

// Searches depth first, adding an index on the way down and taking it off again when a branch
// fails, so 'path' is unchanged after a false result. With a session-only layer first and then a
// group of A and B, B is found at [0, 1], since the first layer is not counted.
bool FindLayerPath(const std::vector<std::shared_ptr<Layer>>& all, const std::shared_ptr<os::Object>& target,
                   json& path) {
  const auto layers = SavedLayers(all);
  for (size_t i = 0; i < layers.size(); ++i) {
    path.push_back(i);
    if (layers[i] == target) return true;
    if (auto group = TryQuery<GroupLayer>(layers[i]); group && FindLayerPath(group->Layers(), target, path))
      return true;
    path.erase(path.size() - 1);
  }
  return false;
}

// Gives null when nothing is selected, and also when the selected item is not in the file, such as
// a layer left out for having no source.
json SelectedItemJson(const MapDocument& document) {
  auto item = document.SelectedItem();
  if (!item) return nullptr;
  auto map = document.FocusMap();
  json path = json::array();
  if (FindLayerPath(map->Layers(false), item, path)) return json{{"map", 0}, {"kind", "layer"}, {"path", path}};
  for (int32_t i = 0; i < map->StandaloneTableCount(); ++i)
    if (map->StandaloneTable(i) == item) return json{{"map", 0}, {"kind", "table"}, {"path", json::array({i})}};
  return nullptr;
}

json StreamValueJson(const Variant& v) {
  // The names must match the kinds Reader::Stream compares against, or the stream is kept unread
  // next time.
  json j{{"vt", VarTypeName(v.Type())}};
  switch (v.Type()) {
    case VarType::I2:
    case VarType::I4:
      // Both widths are written as a plain number; "vt" tells the reader which to restore.
      j["v"] = v.ToInt32();
      break;
    case VarType::R8: {
      double d = v.ToDouble();
      // The JSON library would write these as null, which Reader::Stream refuses for an R8.
      if (std::isnan(d))
        j["v"] = "NaN";
      else if (std::isinf(d))
        j["v"] = d > 0 ? "Infinity" : "-Infinity";
      else
        j["v"] = d;
      break;
    }
    case VarType::BSTR: {
      // A setting may be a path (a remembered folder): its bytes are kept.
      const std::string text = v.ToString();
      if (os::IsValidUtf8(text)) {
        j["v"] = text;
      } else {
        j["v"] = EscapeBytes(text);
        j["escaped"] = true;
      }
      break;
    }
    case VarType::Bool:
      j["v"] = v.ToBool();
      break;
    // Kinds without a value, such as EMPTY and NULL, are told by "vt" alone.
    default:
      break;
  }
  return j;
}

// A table without a source is still written, with a null one, unlike a layer. SelectedItemJson can
// therefore use the map's own table index.
json TableJson(const std::shared_ptr<StandaloneTable>& table) {
  return json{{"name", NameText(table->Name())}, {"dataSource", SourceJson(table->Source())}};
}

// Bytes that are not UTF-8 are replaced rather than making the dump throw, so anything whose exact
// bytes matter must be escaped before it gets here.
std::string DocumentJsonText(const json& root) {
  return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

Error CannotOpenDocument(const std::string& path, const std::string& problem) {
  return Error(err::CannotOpen, kDocumentClass, "Cannot open '" + path + "' as a map document: " + problem);
}

// The JSON of a document text; what a reader may write back is bounded while
// parsing, since writing JSON recurses once per level. A document this
// program wrote never repeats a key: one that does was edited by hand, and
// the value the parser would keep may not be the one meant.
json ParseBounded(const std::string& text, const std::string& path) {
  // The path serves the messages alone; the text has been read already.
  auto failure = [&](const std::string& problem) { return CannotOpenDocument(path, problem); };
  try {
    return os::ParseUserJson<json>(text, kMaxNestingDepth);
  } catch (const json::exception& e) {
    throw failure(std::string("it is not valid JSON (") + e.what() + ")");
  } catch (const os::JsonShapeError& e) {
    // The shape error has two outcomes here: too deep, or else a repeated key, reported with its
    // line.
    if (e.kind == os::JsonShapeError::Kind::TooDeep)
      throw failure("it nests lists or objects deeper than " + std::to_string(kMaxNestingDepth) + " levels");
    throw failure("it gives the key " + os::QuotedJsonKey(e.key) + " twice in one object (line " +
                  std::to_string(e.line) + ")");
  }
}

}  // namespace

// A relative path is taken from the current directory. The tidying works on the text alone:
// symbolic links are not followed and the file need not exist.
std::string DocumentPath(const std::string& path) {
  return std::filesystem::absolute(path).lexically_normal().string();
}

// Makes the empty layer and names it, then attaches the data if there is a source; without one the
// layer has just its name. Groups are not made here: that kind ends in the error below, and
// LayerAt builds them itself.
std::shared_ptr<Layer> MakeDocumentLayer(const std::string& kind, const std::string& name,
                                         const std::optional<DataSource>& source, bool raiseOpenErrors) {
  if (kind == kRasterLayerKind) {
    auto raster = std::make_shared<RasterLayer>();
    raster->SetName(name);
    if (source) raster->CreateFromSource(*source, raiseOpenErrors);
    return raster;
  }
  if (kind == kFeatureLayerKind) {
    auto feature = std::make_shared<FeatureLayer>();
    feature->SetName(name);
    if (source) feature->CreateFromSource(*source, raiseOpenErrors);
    return feature;
  }
  throw Error(err::InvalidArgument, kDocumentClass, "'" + kind + "' is not a kind of layer on data");
}

// The path is not opened here; it names the file in errors and gives the folder for relative
// workspaces. The caller's warnings, which may be null, are added to on success and left untouched
// when the document is refused.
std::shared_ptr<MapDocument> ParseMapDocument(const std::string& text, const std::string& path,
                                              std::vector<std::string>* warnings) {
  auto failure = [&](const std::string& problem) { return CannotOpenDocument(path, problem); };
  if (text.size() > kMaxDocumentBytes) throw failure("the file is larger than 256 MiB");
  const json root = ParseBounded(text, path);
  // Collected apart so that a failure halfway through leaves no warnings about a document the
  // caller never gets.
  std::vector<std::string> collected;
  std::shared_ptr<MapDocument> document;
  try {
    std::string folder = os::PathFolder(DocumentPath(path));
    Reader reader{folder, &collected};
    document = reader.Document(root);
  } catch (const Problem& p) {
    // Reads as "maps[0].name must be a text", or as "'maps' is missing" when there is no place to
    // name.
    throw failure(p.where.empty() ? p.what : p.where + " " + p.what);
  } catch (const json::exception& e) {
    throw failure(e.what());
  }
  document->SetPath(DocumentPath(path));
  if (warnings) warnings->insert(warnings->end(), collected.begin(), collected.end());
  return document;
}

// Adds the file's own checks to ParseMapDocument. A directory, or anything else that is not a
// regular file, is reported as not existing.
std::shared_ptr<MapDocument> ReadMapDocument(const std::string& path, std::vector<std::string>* warnings) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw Error(err::CannotOpen, kDocumentClass,
                "Cannot open '" + path + "' as a map document: the file does not exist");
  // Checked before reading so that an oversized file is not loaded into memory first. If the size
  // cannot be had, the check on the text in ParseMapDocument still applies.
  auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxDocumentBytes)
    throw Error(err::CannotOpen, kDocumentClass,
                "Cannot open '" + path + "' as a map document: the file is larger than 256 MiB");
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw Error(err::CannotOpen, kDocumentClass, "Cannot open '" + path + "' as a map document: it cannot be read");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  auto document = ParseMapDocument(text, path, warnings);
  // Taken from the text exactly as read, not from what the document would write, which may differ
  // in layout.
  document->SetFileDigest(DocumentTextDigest(text));
  return document;
}

// The inverse of Reader::Document. Layers without a source are left out, while unread streams and
// unknown sections are parsed from their kept text and put back.
std::string MapDocumentText(const MapDocument& document) {
  auto map = document.FocusMap();
  json layers = json::array();
  for (const auto& layer : SavedLayers(map->Layers(false))) layers.push_back(LayerJson(layer));
  json tables = json::array();
  for (int32_t i = 0; i < map->StandaloneTableCount(); ++i) tables.push_back(TableJson(map->StandaloneTable(i)));
  json windows = json::array();
  for (const auto& w : document.TableWindows())
    windows.push_back(json{{"table", w.table},
                           {"selectionAction", w.selectionAction},
                           {"showAliasNames", w.showAliasNames},
                           {"fieldOrder", w.fieldOrder},
                           {"visible", w.visible}});
  json extensions = json::object();
  // Unread streams go in first, so that a stream held under the same identifier in Streams
  // replaces the old raw one.
  for (const auto& [progID, text] : document.UnreadStreams()) extensions[progID] = json::parse(text);
  for (const auto& [progID, values] : document.Streams()) {
    json list = json::array();
    for (const auto& v : values) list.push_back(StreamValueJson(v));
    extensions[progID] = list;
  }
  json root{
      {"format", kFormat},
      {"version", 1},
      {"maps",
       json::array({json{{"name", map->Name()}, {"focus", true}, {"layers", layers}, {"standaloneTables", tables}}})},
      {"selectedItem", SelectedItemJson(document)},
      {"tableWindows", windows},
      {"extensions", extensions}};
  // A kept section gives way to one written above under the same name.
  for (const auto& [name, text] : document.UnknownSections())
    if (!root.contains(name)) root[name] = json::parse(text);
  return DocumentJsonText(root);
}

// The whole text is made before the write begins, so a failure while building it leaves the file
// as it was.
void WriteMapDocument(const MapDocument& document, const std::string& path) {
  os::WriteFileAtomic(path, MapDocumentText(document));
}

// Works on the JSON itself, without building a document or opening the data of the layers already
// there; sections it does not touch keep their values. New layers go on top, new tables at the
// end.
std::string MapDocumentTextWithAdded(const std::string& text, const std::string& path,
                                     const std::vector<std::shared_ptr<Layer>>& layers,
                                     const std::vector<std::shared_ptr<StandaloneTable>>& tables) {
  json root = ParseBounded(text, path);
  try {
    json& map = root.at("maps").at(0);
    // Indexing a missing key creates it as null, so a missing list and a null one are both turned
    // into an empty list.
    json& layerList = map["layers"];
    if (layerList.is_null()) layerList = json::array();
    json& tableList = map["standaloneTables"];
    if (tableList.is_null()) tableList = json::array();
    json added = json::array();
    // Every layer given is written, with no filter for session data at this level, because the
    // shift of the selection below counts on layers.size() of them.
    for (const auto& layer : layers) added.push_back(LayerJson(layer));
    // Inserted as one block to keep their order; put in front one at a time they would end up
    // reversed.
    layerList.insert(layerList.begin(), added.begin(), added.end());
    for (const auto& table : tables) tableList.push_back(TableJson(table));
    // A selected layer moves down by the layers put above it.
    if (auto it = root.find("selectedItem"); it != root.end() && it->is_object() && it->value("kind", "") == "layer") {
      // Just the first index counts top-level layers; the rest count inside groups, which have not
      // changed. With two layers added, [1, 0] becomes [3, 0]. A selected table needs no shift, as
      // tables are added at the end.
      json& first = it->at("path").at(0);
      first = first.get<int64_t>() + static_cast<int64_t>(layers.size());
    }
  } catch (const json::exception& e) {
    throw CannotOpenDocument(path, e.what());
  }
  return DocumentJsonText(root);
}

// Replaces the selection of one feature layer in the text. The path counts layers as the file
// lists them: [2, 0] is the first member of the third top-level layer.
std::string MapDocumentTextWithSelection(const std::string& text, const std::string& path,
                                         const std::vector<size_t>& layerPath, const std::vector<int32_t>& ids) {
  json root = ParseBounded(text, path);
  try {
    // Both pointers lead into 'root', so setting the selection through 'layer' changes the
    // document that is written out. Nothing may be added to or removed from its lists while they
    // are held.
    json* layer = nullptr;
    json* list = &root.at("maps").at(0).at("layers");
    for (size_t index : layerPath) {
      layer = &list->at(index);
      if (layer->value("kind", "") == "group") list = &layer->at("layers");
    }
    // An empty path leaves 'layer' null and is refused here, as is a group or a raster layer. An
    // index past the end has already thrown from at().
    if (!layer || layer->value("kind", "") != kFeatureLayerKind)
      throw CannotOpenDocument(path, "the layer to select in is not a feature layer of the file");
    (*layer)["selection"] = ids;
  } catch (const json::exception& e) {
    throw CannotOpenDocument(path, e.what());
  }
  return DocumentJsonText(root);
}

// The standard promises equal std::hash results for equal texts within one run of the program
// only, so digests are for comparing during a session and not for storing.
size_t DocumentTextDigest(const std::string& text) { return std::hash<std::string>{}(text); }

}  // namespace host
