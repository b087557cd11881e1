#pragma once
// The protocol the host drives the library through: extension start-up and
// shut-down, persistence through a variant stream, command members, toolbar
// and menu definitions. Library classes derive from os::Object and from the
// interfaces they implement; the host finds the interfaces with Query.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/Variant.h"
#include "platform/host/app/VariantStream.h"
#include "platform/host/render/Bitmap.h"

namespace host {

class IExtension {
 public:
  virtual ~IExtension();
  virtual std::string Name() = 0;
  virtual void Startup(Variant& initializationData) = 0;
  virtual void Shutdown() = 0;
};

class IPersistVariant {
 public:
  virtual ~IPersistVariant();
  virtual Variant ID() = 0;
  virtual void Load(VariantStream& stream) = 0;
  virtual void Save(VariantStream& stream) = 0;
};

// The item definition the host passes to GetItemInfo, fresh for each position.
class ItemDef {
 public:
  void SetID(std::string progID) { id_ = std::move(progID); }
  void SetGroup(bool startsGroup) { group_ = startsGroup; }
  void SetSubType(int32_t subType) { subType_ = subType; }
  const std::string& ID() const { return id_; }
  bool Group() const { return group_; }
  int32_t SubType() const { return subType_; }

 private:
  std::string id_;
  bool group_ = false;
  int32_t subType_ = 0;
};

class IToolBarDef {
 public:
  virtual ~IToolBarDef();
  virtual int32_t ItemCount() = 0;
  virtual void GetItemInfo(int32_t pos, ItemDef& itemDef) = 0;
  virtual std::string Name() = 0;
  virtual std::string Caption() = 0;
};

class IMenuDef {
 public:
  virtual ~IMenuDef();
  virtual int32_t ItemCount() = 0;
  virtual void GetItemInfo(int32_t pos, ItemDef& itemDef) = 0;
  virtual std::string Name() = 0;
  virtual std::string Caption() = 0;
};

// Marker: a menu that may stand on its own at the top level.
class IRootLevelMenu {
 public:
  virtual ~IRootLevelMenu();
};

class ICommand {
 public:
  virtual ~ICommand();
  virtual bool Enabled() = 0;
  virtual bool Checked() = 0;
  virtual std::string Name() = 0;
  virtual std::string Caption() = 0;
  virtual std::string Tooltip() = 0;
  virtual std::string Message() = 0;
  virtual std::string HelpFile() = 0;
  virtual std::string Category() = 0;
  virtual int32_t HelpContextID() = 0;
  virtual BitmapHandle Bitmap() = 0;
  // hook is the host::Application.
  virtual void OnCreate(std::shared_ptr<os::Object> hook) = 0;
  virtual void OnClick() = 0;
};

}  // namespace host
