#pragma once
// Catalog items: a location chosen in the browse dialog, with the category
// text the host gives it ("Folder", "Shapefile", "File Geodatabase", ...).

#include <memory>
#include <optional>
#include <string>

#include "platform/host/Error.h"

namespace host {

class Dataset;

// The host's category of a path (computed from the file system and, inside a
// file geodatabase, from its layers). A path that does not exist gets its
// parent's category.
std::string CategoryOfPath(const std::string& path);

class CatalogItem : public Object {
 public:
  explicit CatalogItem(std::string fullName, std::optional<std::string> category = std::nullopt);
  std::string ClassName() const override { return "CatalogItem"; }
  const std::string& FullName() const { return fullName_; }
  const std::string& Category() const { return category_; }
  // The containing item; null at the root.
  std::shared_ptr<CatalogItem> Parent() const;
  bool IsDataset() const;

 private:
  std::string fullName_;
  std::string category_;
};

// An item that is a dataset; Dataset() opens it.
class CatalogDataset : public CatalogItem {
 public:
  using CatalogItem::CatalogItem;
  std::string ClassName() const override { return "CatalogDataset"; }
  std::shared_ptr<host::Dataset> Dataset() const;
};

// The item for a path: a CatalogDataset when the category is a dataset's.
std::shared_ptr<CatalogItem> MakeCatalogItem(const std::string& path,
                                             std::optional<std::string> category = std::nullopt);

}  // namespace host
