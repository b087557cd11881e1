/*
 * Answers the host's queries about one toolbar and three menus from constant tables of program
 * identifiers. Each class passes its own table to CountItems and FillItem and its own text to
 * Constant, together with the class and procedure names that an error report needs. The tables
 * refer to each other by identifier string only: the toolbar lists clsMenu, and clsMenu lists the
 * two submenus. The compiler does not check these strings, so a changed identifier must also be
 * changed in the table that lists it.
 */
#include "shell/MenuDefinitions.h"

#include <span>

#include "common/ErrorHandling.h"

namespace quarnel {

namespace {

// One position of a bar or menu: the item's program identifier and whether
// a group starts there.
struct MenuItemInfo {
  // Points to a string literal, which lives as long as the program, so the tables own nothing.
  const char* progID;
  bool startsGroup;
};

constexpr MenuItemInfo kToolbarItems[] = {
    {"Quarnel.clsMenu", false},
};

// Array order is the position order the host asks for. Groups start at positions 2, 6 and 8, which
// gives the groups 0-1, 2-5, 6-7 and 8; an inserted entry moves every later position.
constexpr MenuItemInfo kMenuItems[] = {
    {"Quarnel.cmdExportForR", false}, {"Quarnel.cmdImportFromR", false},  {"Quarnel.cmdDensity", true},
    {"Quarnel.cmdShannon", false},    {"Quarnel.cmdTermini", false},      {"Quarnel.cmdInvert", false},
    {"Quarnel.clsTPISubMenu", true},  {"Quarnel.clsMahalSubMenu", false}, {"Quarnel.cmdAbout", true},
};

constexpr MenuItemInfo kTPISubMenuItems[] = {
    {"Quarnel.cmdTPI", false},
    {"Quarnel.cmdSlope3", true},
    {"Quarnel.cmdSlope4", false},
    {"Quarnel.cmdSlope6", false},
};

constexpr MenuItemInfo kMahalSubMenuItems[] = {
    {"Quarnel.cmdMahalanobis", false},
    {"Quarnel.cmdMahalAtPoints", false},
    {"Quarnel.cmdCovFromDatasets", true},
    {"Quarnel.cmdRasteX2Transform", false},
};

// The span carries the length of whichever table is passed, so a count follows its table without a
// separate number to maintain.
int32_t CountItems(std::span<const MenuItemInfo> items, const char* module, const char* procedure) {
  try {
    return static_cast<int32_t>(items.size());
  } catch (...) {
    HandleProcedureError(true, procedure, module);
  }
  return 0;
}

// A position outside the list leaves the item definition untouched; the
// group flag is set only where a group starts, so the host's default stands
// elsewhere.
void FillItem(std::span<const MenuItemInfo> items, int32_t pos, host::ItemDef& itemDef, const char* module,
              const char* procedure) {
  try {
    // The sign is tested before the cast to an unsigned type. With the nine entries of kMenuItems,
    // positions 0 to 8 pass, while -1 and 9 return here.
    if (pos < 0 || static_cast<size_t>(pos) >= items.size()) return;
    const MenuItemInfo& item = items[static_cast<size_t>(pos)];
    itemDef.SetID(item.progID);
    if (item.startsGroup) itemDef.SetGroup(true);
  } catch (...) {
    HandleProcedureError(true, procedure, module);
  }
}

std::string Constant(const char* text, const char* module, const char* procedure) {
  try {
    // Building the std::string may allocate and throw, and it happens inside the try block, so the
    // handler covers it.
    return text;
  } catch (...) {
    HandleProcedureError(true, procedure, module);
  }
  return {};
}

}  // namespace

int32_t clsToolbar::ItemCount() { return CountItems(kToolbarItems, "clsToolbar", "IToolBarDef_ItemCount"); }
void clsToolbar::GetItemInfo(int32_t pos, host::ItemDef& itemDef) {
  FillItem(kToolbarItems, pos, itemDef, "clsToolbar", "IToolBarDef_GetItemInfo");
}
std::string clsToolbar::Name() { return Constant("VuzaZurido_ToolBar", "clsToolbar", "IToolBarDef_Name"); }
std::string clsToolbar::Caption() { return Constant("Brimwold Analysis", "clsToolbar", "IToolBarDef_Caption"); }

int32_t clsMenu::ItemCount() { return CountItems(kMenuItems, "clsMenu", "IMenuDef_ItemCount"); }
void clsMenu::GetItemInfo(int32_t pos, host::ItemDef& itemDef) {
  FillItem(kMenuItems, pos, itemDef, "clsMenu", "IMenuDef_GetItemInfo");
}
std::string clsMenu::Name() { return Constant("Vask_Tools", "clsMenu", "IMenuDef_Name"); }
std::string clsMenu::Caption() { return Constant("&Brimwold Tools", "clsMenu", "IMenuDef_Caption"); }

int32_t clsTPISubMenu::ItemCount() { return CountItems(kTPISubMenuItems, "clsTPISubMenu", "IMenuDef_ItemCount"); }
void clsTPISubMenu::GetItemInfo(int32_t pos, host::ItemDef& itemDef) {
  FillItem(kTPISubMenuItems, pos, itemDef, "clsTPISubMenu", "IMenuDef_GetItemInfo");
}
std::string clsTPISubMenu::Name() { return Constant("TPI_Tools", "clsTPISubMenu", "IMenuDef_Name"); }
std::string clsTPISubMenu::Caption() {
  return Constant("&Topographic Position Index Tools", "clsTPISubMenu", "IMenuDef_Caption");
}

int32_t clsMahalSubMenu::ItemCount() { return CountItems(kMahalSubMenuItems, "clsMahalSubMenu", "IMenuDef_ItemCount"); }
void clsMahalSubMenu::GetItemInfo(int32_t pos, host::ItemDef& itemDef) {
  FillItem(kMahalSubMenuItems, pos, itemDef, "clsMahalSubMenu", "IMenuDef_GetItemInfo");
}
std::string clsMahalSubMenu::Name() { return Constant("MahalTools", "clsMahalSubMenu", "IMenuDef_Name"); }
std::string clsMahalSubMenu::Caption() {
  return Constant("&Mahalanobis Distance Tools", "clsMahalSubMenu", "IMenuDef_Caption");
}

}  // namespace quarnel
