#pragma once
// The catalog browse dialog: its request goes to the current forms driver,
// whose answer becomes catalog items.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/app/CatalogItem.h"

namespace host {

// Filters are named objects the driver receives by name; they never restrict
// what a script may answer.
class BrowseFilter : public Object {
 public:
  explicit BrowseFilter(std::string name) : name_(std::move(name)) {}
  std::string ClassName() const override { return name_; }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

#define QUARNEL_BROWSE_FILTER(Name) \
  struct Name : BrowseFilter {      \
    Name() : BrowseFilter(#Name) {} \
  };
QUARNEL_BROWSE_FILTER(RasterDatasetBrowseFilter)
QUARNEL_BROWSE_FILTER(TableBrowseFilter)
QUARNEL_BROWSE_FILTER(FeatureClassBrowseFilter)
QUARNEL_BROWSE_FILTER(FolderBrowseFilter)
QUARNEL_BROWSE_FILTER(RasterSaveFilter)
QUARNEL_BROWSE_FILTER(PreVersion10SaveFilter)
QUARNEL_BROWSE_FILTER(Version92SaveFilter)
QUARNEL_BROWSE_FILTER(Version92BrowseFilter)
#undef QUARNEL_BROWSE_FILTER

class BrowseFilterCollection : public Object {
 public:
  std::string ClassName() const override { return "BrowseFilterCollection"; }
  void AddFilter(std::shared_ptr<BrowseFilter> filter, bool isDefault);
  const std::vector<std::shared_ptr<BrowseFilter>>& Filters() const { return filters_; }

 private:
  std::vector<std::shared_ptr<BrowseFilter>> filters_;  // the default first
};

class BrowseDialog : public Object {
 public:
  std::string ClassName() const override { return "BrowseDialog"; }
  std::string Title;
  std::string ButtonCaption;
  bool AllowMultiSelect = false;
  std::string StartingLocation;

  // The default name going in, the typed name coming out of a save.
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::shared_ptr<BrowseFilterCollection> Filters() const { return filters_; }

  bool DoModalOpen(int64_t hWnd = 0);
  const std::vector<std::shared_ptr<CatalogItem>>& Selection() const { return selection_; }
  bool DoModalSave(int64_t hWnd = 0);
  std::shared_ptr<CatalogItem> FinalLocation() const { return finalLocation_; }

 private:
  std::string name_;
  std::shared_ptr<BrowseFilterCollection> filters_ = std::make_shared<BrowseFilterCollection>();
  std::vector<std::shared_ptr<CatalogItem>> selection_;
  std::shared_ptr<CatalogItem> finalLocation_;
};

}  // namespace host
