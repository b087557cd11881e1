/*
 * Checks the library's toolbar, menu and class definitions without starting an application. Walk
 * turns a definition into indented text lines by asking it for one item after another and creating
 * each registered submenu from the registry. One test compares these lines with the full expected
 * tree, and another strips them back to identifiers to compare them with the library's class list.
 * The remaining tests call the definition classes directly, for positions out of range and for the
 * root-level mark.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/host/app/ClassRegistry.h"
#include "platform/host/app/Protocol.h"
#include "shell/ClassRegistration.h"
#include "shell/MenuDefinitions.h"

namespace {

// The library's factories refer to the registry they were registered with,
// so it stays where it is.
std::unique_ptr<host::ClassRegistry> RegisteredLibrary() {
  auto registry = std::make_unique<host::ClassRegistry>();
  QuarnelRegisterClasses(*registry);
  return registry;
}

// Walks a definition as the host does: a fresh item definition per position;
// a registered menu definition opens a submenu. One line per item, indented
// by depth, "|" marking the start of a group.
template <class Def>
void Walk(const host::ClassRegistry& registry, Def& def, int depth, std::vector<std::string>& lines) {
  for (int32_t pos = 0; pos < def.ItemCount(); ++pos) {
    // A definition may leave fields alone, as the toolbar does with the group flag. With a reused
    // item, the flag of one position would carry over to the next.
    host::ItemDef item;
    def.GetItemInfo(pos, item);
    // At depth 1 an item that starts a group becomes "  | Quarnel.cmdDensity": two blanks, the
    // mark, then the identifier.
    lines.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + (item.Group() ? "| " : "") + item.ID());
    // An identifier that is not registered gives null here. Its line stays in the list, only
    // without a title and without descending.
    const host::ClassInfo* info = registry.Find(item.ID());
    if (info && info->kind == host::ClassKind::MenuDef) {
      auto menu = host::Query<host::IMenuDef>(registry.Create(item.ID()));
      // The title must be added before the recursive call, while the last line is still the one
      // for this item.
      lines.back() += " [" + menu->Name() + " \"" + menu->Caption() + "\"]";
      Walk(registry, *menu, depth + 1, lines);
    }
  }
}

TEST(MenuDefinitions, ToolbarHoldsTheMenuTreeInOrderWithItsGroups) {
  std::unique_ptr<host::ClassRegistry> registered = RegisteredLibrary();
  // `registered` has to stay alive as long as this reference and the objects created through it
  // are used.
  const host::ClassRegistry& registry = *registered;
  std::vector<const host::ClassInfo*> toolbars = registry.All(host::ClassKind::ToolBarDef);
  ASSERT_EQ(toolbars.size(), 1u);
  auto toolbar = host::Query<host::IToolBarDef>(registry.Create(toolbars[0]->progID));
  EXPECT_EQ(toolbar->Name(), "VuzaZurido_ToolBar");
  EXPECT_EQ(toolbar->Caption(), "Brimwold Analysis");

  std::vector<std::string> lines;
  Walk(registry, *toolbar, 0, lines);
  // Holds every item the definitions name, whether or not its command is registered, so the list
  // does not change with the set of tools in the build.
  const std::vector<std::string> expected = {
      "Quarnel.clsMenu [Vask_Tools \"&Brimwold Tools\"]",
      "  Quarnel.cmdExportForR",
      "  Quarnel.cmdImportFromR",
      "  | Quarnel.cmdDensity",
      "  Quarnel.cmdShannon",
      "  Quarnel.cmdTermini",
      "  Quarnel.cmdInvert",
      "  | Quarnel.clsTPISubMenu [TPI_Tools \"&Topographic Position Index Tools\"]",
      "    Quarnel.cmdTPI",
      "    | Quarnel.cmdSlope3",
      "    Quarnel.cmdSlope4",
      "    Quarnel.cmdSlope6",
      "  Quarnel.clsMahalSubMenu [MahalTools \"&Mahalanobis Distance Tools\"]",
      "    Quarnel.cmdMahalanobis",
      "    Quarnel.cmdMahalAtPoints",
      "    | Quarnel.cmdCovFromDatasets",
      "    Quarnel.cmdRasteX2Transform",
      "  | Quarnel.cmdAbout",
  };
  EXPECT_EQ(lines, expected);
}

TEST(MenuDefinitions, PositionsOutsideTheItemsLeaveTheItemUntouched) {
  quarnel::clsToolbar toolbar;
  quarnel::clsMenu menu;
  quarnel::clsTPISubMenu tpi;
  quarnel::clsMahalSubMenu mahal;
  // The lambdas give the four classes one call shape, so a single loop can test them all.
  struct Case {
    const char* name;
    std::function<void(int32_t, host::ItemDef&)> fill;
    int32_t count;
  } cases[] = {
      {"toolbar", [&](int32_t p, host::ItemDef& d) { toolbar.GetItemInfo(p, d); }, toolbar.ItemCount()},
      {"menu", [&](int32_t p, host::ItemDef& d) { menu.GetItemInfo(p, d); }, menu.ItemCount()},
      {"tpi", [&](int32_t p, host::ItemDef& d) { tpi.GetItemInfo(p, d); }, tpi.ItemCount()},
      {"mahal", [&](int32_t p, host::ItemDef& d) { mahal.GetItemInfo(p, d); }, mahal.ItemCount()},
  };
  for (const Case& c : cases) {
    // One below the first position, the first one past the end, one further out, and the lowest
    // value an int32_t can hold.
    for (int32_t pos : {-1, c.count, c.count + 7, INT32_MIN}) {
      host::ItemDef item;
      // All three fields start with values that differ from those of a new item, so that any
      // write, even of a default, is noticed.
      item.SetID("untouched");
      item.SetGroup(true);
      item.SetSubType(3);
      c.fill(pos, item);
      EXPECT_EQ(item.ID(), "untouched") << c.name << " " << pos;
      EXPECT_TRUE(item.Group()) << c.name << " " << pos;
      EXPECT_EQ(item.SubType(), 3) << c.name << " " << pos;
    }
  }
  // The toolbar's one item sets only its identifier.
  host::ItemDef item;
  // Set beforehand to show that the toolbar does not reset the flag. SubType is left alone and
  // must still read 0 afterwards.
  item.SetGroup(true);
  toolbar.GetItemInfo(0, item);
  EXPECT_EQ(item.ID(), "Quarnel.clsMenu");
  EXPECT_TRUE(item.Group());
  EXPECT_EQ(item.SubType(), 0);
}

TEST(MenuDefinitions, OnlyTheMainMenuIsRootLevel) {
  quarnel::clsMenu menu;
  quarnel::clsTPISubMenu tpi;
  quarnel::clsMahalSubMenu mahal;
  EXPECT_NE(dynamic_cast<host::IRootLevelMenu*>(&menu), nullptr);
  // Going through os::Object makes the cast ask the object itself at run time, as code holding
  // only the base pointer would.
  EXPECT_EQ(dynamic_cast<host::IRootLevelMenu*>(static_cast<os::Object*>(&tpi)), nullptr);
  EXPECT_EQ(dynamic_cast<host::IRootLevelMenu*>(static_cast<os::Object*>(&mahal)), nullptr);
}

TEST(ClassRegistration, TheLibraryClassesUnderTheirIdentifiers) {
  struct Case {
    const char* progID;
    const char* classID;
    host::ClassKind kind;
  } shellClasses[] = {
      {"Quarnel.clsExtension", "{3B0389E3-20A8-4125-B4D0-7BB544A0CC5F}", host::ClassKind::Extension},
      {"Quarnel.clsToolbar", "{461228BB-CCE5-45B3-8FA0-4A6F67392985}", host::ClassKind::ToolBarDef},
      {"Quarnel.clsMenu", "{5DFF854F-D793-4C74-B9D3-50B0C5BCFF80}", host::ClassKind::MenuDef},
      {"Quarnel.clsTPISubMenu", "{bd229674-5595-4fe1-95ab-77ba48a51ba3}", host::ClassKind::MenuDef},
      {"Quarnel.clsMahalSubMenu", "{5C4D44F8-C097-417E-A216-D94E050D90C9}", host::ClassKind::MenuDef},
  };
  std::unique_ptr<host::ClassRegistry> registered = RegisteredLibrary();
  const host::ClassRegistry& registry = *registered;
  for (const Case& c : shellClasses) {
    // Looks up by class identifier, while Walk looks up by program identifier. Both keys must lead
    // to the same entry.
    const host::ClassInfo* byClassID = registry.Find(c.classID);
    ASSERT_NE(byClassID, nullptr) << c.progID;
    EXPECT_EQ(byClassID->progID, c.progID);
    EXPECT_EQ(byClassID->kind, c.kind) << c.progID;
    // Both objects live until the comparison is done, so equal addresses could only mean that one
    // object was handed out twice.
    EXPECT_NE(registry.Create(c.progID), registry.Create(c.progID)) << "a new object per creation";
  }
  EXPECT_NE(host::TryQuery<host::IExtension>(registry.Create("Quarnel.clsExtension")), nullptr);
  EXPECT_NE(host::TryQuery<host::IPersistVariant>(registry.Create("Quarnel.clsExtension")), nullptr);

  // Every identifier the definitions name is one of the 21 classes, and of
  // the commands only the landform command stands on no menu.
  std::set<std::string> library;
  for (const quarnel::LibraryClass& entry : quarnel::LibraryClasses())
    library.insert(quarnel::ProgIDOf(entry.className));
  // A set drops duplicates, so this also proves that no two classes share an identifier.
  EXPECT_EQ(library.size(), 21u);
  std::vector<std::string> lines;
  quarnel::clsToolbar toolbar;
  Walk(registry, toolbar, 0, lines);
  std::set<std::string> named;
  for (std::string line : lines) {
    // Undoes Walk's layout: "  | Quarnel.cmdAbout" becomes "Quarnel.cmdAbout".
    line = line.substr(line.find_first_not_of(" |"));
    // Cuts off a submenu's title at the first blank. A line without a blank is kept whole, since
    // find then returns npos and substr takes everything.
    named.insert(line.substr(0, line.find(' ')));
  }
  for (const std::string& id : named) EXPECT_EQ(library.count(id), 1u) << id;
  std::set<std::string> unnamed;
  for (const std::string& id : library)
    if (!named.count(id)) unnamed.insert(id);
  // The walk starts with the toolbar's items, so the toolbar itself gets no line, and the
  // extension is not a menu item at all.
  EXPECT_EQ(unnamed, (std::set<std::string>{"Quarnel.clsExtension", "Quarnel.clsToolbar", "Quarnel.cmdLandform10"}));
}

}  // namespace
