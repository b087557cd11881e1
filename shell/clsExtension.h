#pragma once
// The library's one extension object: the settings store, the mailbox that
// carries each dialog's record to its command and computation, and the
// holder of the dialog and wizard flags. 100 of its settings travel with the
// map document (Save/Load).
//
// Accessors: for a property `Name`, `Name()` returns the value (a copy for
// strings, the very record for records) and `SetName(value)` stores it;
// `ExtensionVersion` has the getter only. A record property is a
// std::shared_ptr; an empty pointer is "nothing".

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/host/app/Protocol.h"
#include "shell/ExtensionProperties.h"

namespace quarnel {

inline constexpr const char* kExtensionProgID = "Quarnel.clsExtension";
inline constexpr const char* kExtensionClassID = "{3B0389E3-20A8-4125-B4D0-7BB544A0CC5F}";
// The extension's own interface identifier.
inline constexpr const char* kExtensionInterfaceID = "{7AFAA1CC-2069-4812-B807-08DCAAE08CBB}";

// Number of values in the persisted stream.
inline constexpr int32_t kPersistedSettingCount = 100;

class clsExtension : public os::Object, public host::IExtension, public host::IPersistVariant {
 public:
  std::string ClassName() const override { return "clsExtension"; }

  // IExtension
  std::string Name() override;
  void Startup(host::Variant& initializationData) override;
  // Releases the 31 record and meter properties; every value stays.
  void Shutdown() override;

  // IPersistVariant
  host::Variant ID() override;
  void Load(host::VariantStream& stream) override;
  void Save(host::VariantStream& stream) override;

  // Plain accessors, generated from the property table.
#define QUARNEL_ACCESSORS_Plain(type, name) \
  type name() const { return name##_; }     \
  void Set##name(type value) { name##_ = std::move(value); }
#define QUARNEL_ACCESSORS_Custom(type, name)
#define QUARNEL_ACCESSORS_Computed(type, name)
#define QUARNEL_ACCESSORS(kind, type, name, access) QUARNEL_ACCESSORS_##access(type, name)
  QUARNEL_EXTENSION_PROPERTIES(QUARNEL_ACCESSORS)
#undef QUARNEL_ACCESSORS
#undef QUARNEL_ACCESSORS_Computed
#undef QUARNEL_ACCESSORS_Custom
#undef QUARNEL_ACCESSORS_Plain

  // The accessors with their own error handler.
  std::string DirectoryPath();
  void SetDirectoryPath(std::string value);
  bool ShouldContinue();
  void SetShouldContinue(bool value);
  std::string Folder_Export_Location();
  void SetFolder_Export_Location(std::string value);

  // Written only by Save (1) and Load (the stream's first value).
  int32_t ExtensionVersion() const { return ExtensionVersion_; }

  // A stored 0 reads as 1, and 1 is stored in its place.
  int32_t RasterTabIndex();
  void SetRasterTabIndex(int32_t value) { RasterTabIndex_ = value; }

  // A Long view of frmTerminiDataThresholdDouble: rounds half to even;
  // outside the Long range the getter fails with error 6.
  int32_t frmTerminiDataThreshold() const;
  void SetfrmTerminiDataThreshold(int32_t value);

 private:
#define QUARNEL_STORAGE_Plain(type, name) type name##_{};
#define QUARNEL_STORAGE_Custom(type, name) type name##_{};
#define QUARNEL_STORAGE_Computed(type, name)
#define QUARNEL_STORAGE(kind, type, name, access) QUARNEL_STORAGE_##access(type, name)
  QUARNEL_EXTENSION_PROPERTIES(QUARNEL_STORAGE)
#undef QUARNEL_STORAGE
#undef QUARNEL_STORAGE_Computed
#undef QUARNEL_STORAGE_Custom
#undef QUARNEL_STORAGE_Plain
};

}  // namespace quarnel
