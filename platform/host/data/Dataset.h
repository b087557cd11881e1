#pragma once
// Datasets: the common face of tables, feature classes, feature datasets and
// raster datasets, and the names a workspace listing hands out.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/Error.h"

namespace host {

class Workspace;
class Envelope;
class SpatialReference;

// Dataset type codes of listings and existence tests.
namespace dataset_type {
inline constexpr int32_t Any = 1;
inline constexpr int32_t FeatureDataset = 4;
inline constexpr int32_t FeatureClass = 5;
inline constexpr int32_t Table = 10;
inline constexpr int32_t RasterDataset = 12;
}  // namespace dataset_type

class Dataset : public Object {
 public:
  Dataset(std::shared_ptr<host::Workspace> workspace, std::string name, int32_t type, std::string fullPath);
  std::string ClassName() const override { return "Dataset"; }

  const std::string& Name() const { return name_; }
  const std::string& BrowseName() const { return name_; }
  virtual std::string Category() const;
  int32_t Type() const { return type_; }
  std::shared_ptr<host::Workspace> Workspace() const { return workspace_; }
  // The file or directory the dataset is (a geodatabase layer: <gdb>/<name>).
  const std::string& FullPath() const { return fullPath_; }
  bool Exists() const;
  virtual bool CanDelete() const;
  virtual void Delete();
  bool CanRename() const { return CanDelete(); }
  virtual void Rename(const std::string& newName);
  bool IsSameDataset(const Dataset& other) const;

 protected:
  std::shared_ptr<host::Workspace> workspace_;
  std::string name_;
  int32_t type_;
  std::string fullPath_;
};

// A dataset with a location: extent and spatial reference.
class Geodataset {
 public:
  virtual ~Geodataset() = default;
  virtual host::Envelope Extent() const = 0;
  virtual std::shared_ptr<host::SpatialReference> SpatialReference() const = 0;
};

// How many times the data at this path were deleted or renamed away through
// the platform in this process. A layer that opened them before the last
// time holds data that are gone: a run that replaces its output deletes it
// (or sets it aside) first.
uint64_t RemovalsOf(const std::string& path);

// One entry of a workspace listing.
class DatasetName : public Object {
 public:
  DatasetName(std::shared_ptr<host::Workspace> workspace, std::string name, int32_t type)
      : workspace_(std::move(workspace)), name_(std::move(name)), type_(type) {}
  std::string ClassName() const override { return "DatasetName"; }
  const std::string& Name() const { return name_; }
  int32_t Type() const { return type_; }
  std::shared_ptr<host::Workspace> Workspace() const { return workspace_; }
  std::shared_ptr<Dataset> Open() const;

 private:
  std::shared_ptr<host::Workspace> workspace_;
  std::string name_;
  int32_t type_;
};

}  // namespace host
