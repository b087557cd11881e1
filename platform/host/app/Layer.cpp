/*
 * Binds map layers to their data and reports whether those data opened, how far they extend and
 * whether they have since been removed. Raster and feature layers open from a ready object or from
 * a DataSource; the source path turns a failure into an invalid layer that remembers the error
 * text, and RefreshValidity goes through it again. Each successful open ends in NoteOpened, whose
 * count DataRemoved later compares. Group layers hold other layers and pass refresh, removal and
 * extent requests down the tree.
 */
#include "platform/host/app/Layer.h"

#include <algorithm>

#include "platform/host/CallLog.h"
#include "platform/host/data/Dataset.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/render/Renderer.h"

namespace host {

namespace {

// On an empty envelope the outputs stay unset, so callers must test the result before reading
// them.
bool EnvelopeOf(const Envelope& e, double& xmin, double& ymin, double& xmax, double& ymax) {
  if (e.IsEmpty()) return false;
  xmin = e.XMin();
  ymin = e.YMin();
  xmax = e.XMax();
  ymax = e.YMax();
  return true;
}

}  // namespace

bool Layer::ExtentOf(double&, double&, double&, double&) const { return false; }

// A removal is seen as a changed count, not a missing file: 2 at opening and 3 now means removed,
// even if a new file has taken the path. A layer holding no data reports false.
bool Layer::DataRemoved() const {
  const std::string path = DataPath();
  return !path.empty() && RemovalsOf(path) != removalsAtOpen_;
}

// Call this only once the dataset or feature class member is set, because the virtual DataPath()
// reads the path from it.
void Layer::NoteOpened() {
  const std::string path = DataPath();
  removalsAtOpen_ = path.empty() ? 0 : RemovalsOf(path);
}

// --- raster layers ----------------------------------------------------------

void RasterLayer::Attach(std::shared_ptr<host::RasterDataset> dataset, std::optional<int32_t> band) {
  dataset_ = std::move(dataset);
  if (band) {
    raster_ = std::make_shared<host::Raster>();
    raster_->AppendBand(dataset_->Item(*band));
  } else {
    raster_ = dataset_->CreateDefaultRaster();
  }
  valid_ = true;
  NoteOpened();
}

void RasterLayer::CreateFromDataset(std::shared_ptr<host::RasterDataset> dataset) {
  if (!dataset) throw Error(err::ObjectNotSet, ClassName());
  Attach(dataset, std::nullopt);
  name_ = dataset_->Name();
  source_ = SourceOfDataset(*dataset_);
}

void RasterLayer::CreateFromRaster(std::shared_ptr<host::Raster> raster) {
  if (!raster) throw Error(err::ObjectNotSet, ClassName());
  raster_ = std::move(raster);
  dataset_ = raster_->RasterDataset();
  valid_ = true;
  NoteOpened();
  if (dataset_) {
    name_ = dataset_->Name();
    source_ = SourceOfDataset(*dataset_);
    // A raster of one band of a permanent dataset names that band.
    if (source_ && raster_->BandCount() == 1 && dataset_->BandCount() > 1) source_->band = raster_->Item(0)->Index();
  }
}

// Unlike CreateFromSource, a failure to open reaches the caller here.
void RasterLayer::CreateFromFilePath(const std::string& path) {
  DataSource source = RasterSourceForPath(path);
  CreateFromDataset(OpenRasterSource(source));
}

void RasterLayer::CreateFromSource(const DataSource& source, bool raiseOpenErrors) {
  // Stored before opening, so a failed layer keeps its source and can be retried. RefreshValidity
  // passes *source_ itself, so resetting source_ first would invalidate the argument.
  source_ = source;
  // A name set beforehand, such as one from a document, wins over the dataset's.
  if (name_.empty()) name_ = source.dataset;
  openFailure_.clear();
  try {
    Attach(OpenRasterSource(source), source.band);
  } catch (const std::exception& e) {
    // Dropping the old data makes DataPath() empty, so a failed layer does not also report removed
    // data. The rethrow comes last, when the layer is already consistently invalid.
    dataset_.reset();
    raster_.reset();
    valid_ = false;
    openFailure_ = e.what();
    if (raiseOpenErrors) throw;
  }
}

int32_t RasterLayer::BandCount() const { return raster_ ? raster_->BandCount() : 0; }

std::string RasterLayer::DataSourcePath() const { return dataset_ ? dataset_->FullPath() : ""; }

std::string RasterLayer::DataPath() const { return dataset_ ? CanonicalPath(dataset_->FullPath()) : ""; }

void RasterLayer::RefreshValidity() {
  if (source_) {
    // CreateFromSource would fill an empty name with the dataset's; putting the old one back keeps
    // a refresh from renaming the layer.
    std::string name = name_;
    CreateFromSource(*source_);
    name_ = name;
  } else {
    // Without a source there is nothing to reopen, so holding a raster is what counts.
    valid_ = raster_ != nullptr;
  }
}

bool RasterLayer::ExtentOf(double& xmin, double& ymin, double& xmax, double& ymax) const {
  if (!valid_ || !raster_) return false;
  return EnvelopeOf(raster_->Extent(), xmin, ymin, xmax, ymax);
}

// --- feature layers ---------------------------------------------------------

void FeatureSelection::SelectionChanged() { RecordCall(ClassName(), "SelectionChanged"); }

// A null class makes the layer invalid but leaves its name and source alone, so a later
// RefreshValidity can reopen from that source.
void FeatureLayer::SetFeatureClass(std::shared_ptr<host::FeatureClass> featureClass) {
  featureClass_ = std::move(featureClass);
  valid_ = featureClass_ != nullptr;
  if (featureClass_) {
    if (name_.empty()) name_ = featureClass_->Name();
    source_ = SourceOfDataset(*featureClass_);
  }
  NoteOpened();
}

void FeatureLayer::CreateFromSource(const DataSource& source, bool raiseOpenErrors) {
  source_ = source;
  if (name_.empty()) name_ = source.dataset;
  openFailure_.clear();
  try {
    featureClass_ = OpenFeatureClassSource(source);
    valid_ = true;
    NoteOpened();
  } catch (const std::exception& e) {
    featureClass_.reset();
    valid_ = false;
    openFailure_ = e.what();
    if (raiseOpenErrors) throw;
  }
}

std::string FeatureLayer::DataPath() const { return featureClass_ ? CanonicalPath(featureClass_->FullPath()) : ""; }

int32_t FeatureLayer::ShapeType() const { return featureClass_ ? featureClass_->ShapeType() : 0; }

std::vector<int32_t> FeatureLayer::SelectedIDs() const {
  auto set = selection_->SelectionSet();
  if (!set) return {};
  // The set may have been put in through SetSelectionSet in another order or with repeats: 7, 3, 7
  // comes out as 3, 7.
  std::vector<int32_t> ids = set->IDs();
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

void FeatureLayer::Select(const std::vector<int32_t>& oids) {
  std::vector<int32_t> ids = oids;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  // The set is tied to the feature class open now, which is why a reopened layer has to select
  // again. Empty input still makes a set, just one without IDs.
  selection_->SetSelectionSet(std::make_shared<host::SelectionSet>(featureClass_, std::move(ids)));
}

void FeatureLayer::RefreshValidity() {
  if (!source_) {
    valid_ = featureClass_ != nullptr;
    return;
  }
  auto ids = SelectedIDs();
  // An empty ID list cannot tell an empty set from no set, and Select would create one where there
  // was none.
  bool hadSelection = selection_->SelectionSet() != nullptr;
  CreateFromSource(*source_);
  if (hadSelection) Select(ids);
}

bool FeatureLayer::ExtentOf(double& xmin, double& ymin, double& xmax, double& ymax) const {
  if (!valid_ || !featureClass_) return false;
  return EnvelopeOf(featureClass_->Extent(), xmin, ymin, xmax, ymax);
}

// --- group layers -----------------------------------------------------------

std::shared_ptr<Layer> GroupLayer::Layer(int32_t index) const {
  if (index < 0 || index >= Count()) throw Error(err::SubscriptOutOfRange, ClassName());
  return layers_[static_cast<size_t>(index)];
}

void GroupLayer::Add(std::shared_ptr<host::Layer> layer) {
  if (!layer) throw Error(err::ObjectNotSet, ClassName());
  layers_.push_back(std::move(layer));
}

// Searches depth first and removes only the first occurrence. Returning right after erase matters,
// since the iterator is no longer valid then.
bool GroupLayer::Remove(const std::shared_ptr<host::Layer>& layer) {
  for (auto it = layers_.begin(); it != layers_.end(); ++it) {
    if (*it == layer) {
      layers_.erase(it);
      return true;
    }
    if (auto group = TryQuery<GroupLayer>(*it); group && group->Remove(layer)) return true;
  }
  return false;
}

// The group's own valid_ is not recomputed, so it stays valid even when its layers fail to open.
void GroupLayer::RefreshValidity() {
  for (auto& layer : layers_) layer->RefreshValidity();
}

bool GroupLayer::ExtentOf(double& xmin, double& ymin, double& xmax, double& ymax) const {
  bool any = false;
  for (const auto& layer : layers_) {
    double a, b, c, d;
    if (!layer->ExtentOf(a, b, c, d)) continue;
    // The first extent found seeds the outputs, as the caller's values may be uninitialised; later
    // ones widen them. X ranges 0 to 10 and 5 to 20 give 0 to 20.
    if (!any) {
      xmin = a, ymin = b, xmax = c, ymax = d;
      any = true;
    } else {
      xmin = std::min(xmin, a), ymin = std::min(ymin, b), xmax = std::max(xmax, c), ymax = std::max(ymax, d);
    }
  }
  return any;
}

}  // namespace host
