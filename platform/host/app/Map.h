#pragma once
// A map: its layers in table-of-contents order (0 = top) and its standalone
// tables. The map is also the document's active view.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/app/ActiveView.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/StandaloneTable.h"

namespace host {

class Map : public ActiveView {
 public:
  explicit Map(std::string name = "Layers") : name_(std::move(name)) {}
  std::string ClassName() const override { return "Map"; }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  int32_t LayerCount() const { return static_cast<int32_t>(layers_.size()); }
  std::shared_ptr<host::Layer> Layer(int32_t index) const;  // top level; error 9 outside
  // Pre-order: a group layer comes before its members.
  std::vector<std::shared_ptr<host::Layer>> Layers(bool recursive) const;
  void AddLayer(std::shared_ptr<host::Layer> layer);     // at the top
  void AppendLayer(std::shared_ptr<host::Layer> layer);  // at the bottom (reading a document)
  void DeleteLayer(const std::shared_ptr<host::Layer>& layer);
  // Reopens every layer's and table's data.
  void RefreshValidity();

  int32_t StandaloneTableCount() const { return static_cast<int32_t>(tables_.size()); }
  std::shared_ptr<host::StandaloneTable> StandaloneTable(int32_t index) const;
  void AddStandaloneTable(std::shared_ptr<host::StandaloneTable> table);  // appends; duplicates allowed

  // The first valid layer's spatial reference, or null.
  std::shared_ptr<host::SpatialReference> SpatialReference() const;
  host::Envelope Extent() const override;

 private:
  std::string name_;
  std::vector<std::shared_ptr<host::Layer>> layers_;
  std::vector<std::shared_ptr<host::StandaloneTable>> tables_;
};

}  // namespace host
