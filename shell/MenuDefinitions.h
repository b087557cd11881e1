#pragma once
// The toolbar "Brimwold Analysis" and its menus: one toolbar holding the
// menu "&Brimwold Tools", which holds the commands in four groups and the
// two submenus. Every answer is a constant; the host builds the bars from
// them and skips items whose command is not registered.

#include <cstdint>
#include <string>

#include "platform/host/app/Protocol.h"

namespace quarnel {

class clsToolbar : public os::Object, public host::IToolBarDef {
 public:
  std::string ClassName() const override { return "clsToolbar"; }
  int32_t ItemCount() override;
  void GetItemInfo(int32_t pos, host::ItemDef& itemDef) override;
  std::string Name() override;
  std::string Caption() override;
};

class clsMenu : public os::Object, public host::IMenuDef, public host::IRootLevelMenu {
 public:
  std::string ClassName() const override { return "clsMenu"; }
  int32_t ItemCount() override;
  void GetItemInfo(int32_t pos, host::ItemDef& itemDef) override;
  std::string Name() override;
  std::string Caption() override;
};

class clsTPISubMenu : public os::Object, public host::IMenuDef {
 public:
  std::string ClassName() const override { return "clsTPISubMenu"; }
  int32_t ItemCount() override;
  void GetItemInfo(int32_t pos, host::ItemDef& itemDef) override;
  std::string Name() override;
  std::string Caption() override;
};

class clsMahalSubMenu : public os::Object, public host::IMenuDef {
 public:
  std::string ClassName() const override { return "clsMahalSubMenu"; }
  int32_t ItemCount() override;
  void GetItemInfo(int32_t pos, host::ItemDef& itemDef) override;
  std::string Name() override;
  std::string Caption() override;
};

}  // namespace quarnel
