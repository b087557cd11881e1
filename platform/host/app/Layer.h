#pragma once
// Layers of a map: raster layers, feature layers and group layers. A layer
// knows where its data come from (for the document) and whether they opened.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/Error.h"
#include "platform/host/app/DataSource.h"

namespace host {

class Raster;
class RasterDataset;
class RasterRenderer;
class FeatureClass;
class SelectionSet;

class Layer : public os::Object {
 public:
  std::string ClassName() const override { return "Layer"; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  bool Valid() const { return valid_; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }

  // The document's name for the data; nullopt for temporary results.
  const std::optional<DataSource>& Source() const { return source_; }
  void SetSource(std::optional<DataSource> source) { source_ = std::move(source); }
  // Reopens the data (the layer's source) and recomputes Valid().
  virtual void RefreshValidity() {}
  // The layer's extent in its own spatial reference; empty when invalid.
  virtual bool ExtentOf(double& xmin, double& ymin, double& xmax, double& ymax) const;
  // The file or directory of the data the layer opened (canonical); empty
  // when it opened none.
  virtual std::string DataPath() const { return ""; }
  // Whether those data were deleted or renamed away through the platform
  // since the layer opened them (what it holds is gone).
  bool DataRemoved() const;
  // Why the layer's source did not open when it was last tried; empty when
  // it opened or none was tried.
  const std::string& OpenFailure() const { return openFailure_; }

 protected:
  // After the data opened: the removals of their path so far.
  void NoteOpened();
  uint64_t removalsAtOpen_ = 0;
  std::string openFailure_;
  std::string name_;
  bool valid_ = false;
  bool visible_ = true;
  std::optional<DataSource> source_;
};

class RasterLayer : public Layer {
 public:
  std::string ClassName() const override { return "RasterLayer"; }

  void CreateFromDataset(std::shared_ptr<host::RasterDataset> dataset);
  // Cheap: never evaluates a lazy raster nor computes statistics.
  void CreateFromRaster(std::shared_ptr<host::Raster> raster);
  void CreateFromFilePath(const std::string& path);
  // From a document source; a source that does not open makes an invalid
  // layer, and with raiseOpenErrors its error is raised after that.
  void CreateFromSource(const DataSource& source, bool raiseOpenErrors = false);

  std::shared_ptr<host::Raster> Raster() const { return raster_; }
  std::shared_ptr<host::RasterDataset> RasterDataset() const { return dataset_; }
  int32_t BandCount() const;
  std::shared_ptr<RasterRenderer> Renderer() const { return renderer_; }
  void SetRenderer(std::shared_ptr<RasterRenderer> renderer) { renderer_ = std::move(renderer); }
  std::string DataSourcePath() const;
  void RefreshValidity() override;
  bool ExtentOf(double& xmin, double& ymin, double& xmax, double& ymax) const override;
  std::string DataPath() const override;

 private:
  void Attach(std::shared_ptr<host::RasterDataset> dataset, std::optional<int32_t> band);
  std::shared_ptr<host::Raster> raster_;
  std::shared_ptr<host::RasterDataset> dataset_;
  std::shared_ptr<RasterRenderer> renderer_;
};

// The selection of a feature layer.
class FeatureSelection : public os::Object {
 public:
  std::string ClassName() const override { return "FeatureSelection"; }
  std::shared_ptr<host::SelectionSet> SelectionSet() const { return set_; }
  void SetSelectionSet(std::shared_ptr<host::SelectionSet> set) { set_ = std::move(set); }
  void Clear() { set_.reset(); }
  void SelectionChanged();  // recorded

 private:
  std::shared_ptr<host::SelectionSet> set_;
};

class FeatureLayer : public Layer {
 public:
  std::string ClassName() const override { return "FeatureLayer"; }
  std::shared_ptr<host::FeatureClass> FeatureClass() const { return featureClass_; }
  void SetFeatureClass(std::shared_ptr<host::FeatureClass> featureClass);
  // As RasterLayer::CreateFromSource.
  void CreateFromSource(const DataSource& source, bool raiseOpenErrors = false);
  int32_t ShapeType() const;
  std::shared_ptr<FeatureSelection> Selection() const { return selection_; }
  // The selected object IDs, ascending; empty when nothing is selected.
  std::vector<int32_t> SelectedIDs() const;
  void Select(const std::vector<int32_t>& oids);
  void RefreshValidity() override;
  bool ExtentOf(double& xmin, double& ymin, double& xmax, double& ymax) const override;
  std::string DataPath() const override;

 private:
  std::shared_ptr<host::FeatureClass> featureClass_;
  std::shared_ptr<FeatureSelection> selection_ = std::make_shared<FeatureSelection>();
};

class GroupLayer : public Layer {
 public:
  GroupLayer() { valid_ = true; }
  std::string ClassName() const override { return "GroupLayer"; }
  int32_t Count() const { return static_cast<int32_t>(layers_.size()); }
  std::shared_ptr<host::Layer> Layer(int32_t index) const;  // error 9 outside
  void Add(std::shared_ptr<host::Layer> layer);
  bool Remove(const std::shared_ptr<host::Layer>& layer);  // searches nested groups too
  const std::vector<std::shared_ptr<host::Layer>>& Layers() const { return layers_; }
  void RefreshValidity() override;
  bool ExtentOf(double& xmin, double& ymin, double& xmax, double& ymax) const override;

 private:
  std::vector<std::shared_ptr<host::Layer>> layers_;
};

}  // namespace host
