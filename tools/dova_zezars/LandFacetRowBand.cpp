#include "tools/dova_zezars/LandFacetRowBand.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/os/ParallelFor.h"

#include "tools/dova_zezars/CellStatisticsTable.h"
#include "tools/dova_zezars/LandFacetKernel.h"

namespace quarnel {
namespace {
constexpr double kLandFacetRowBandNoClass = -9999;

// One worker's kernel and buffers.
class RowClassifier {
 public:
  RowClassifier(const CellClassification& how, const StackRows& band)
      : how_(how),
        band_(band),
        membership_(*how.centroids, *how.params, how.phi),
        vector_(band.values.size() - 1),
        bandValues_(band.values.size()) {}

  void Classify(int32_t index, ClassifiedRow& row) {
    const int32_t width = band_.width, bands = static_cast<int32_t>(band_.values.size());
    const size_t offset = static_cast<size_t>(index) * static_cast<size_t>(width);
    const int32_t rasterRow = band_.firstRow + index;
    row.classes.assign(static_cast<size_t>(width), kLandFacetRowBandNoClass);
    row.bandsRead.assign(static_cast<size_t>(width), 0);
    row.classified.assign(static_cast<size_t>(width), 0);
    row.overflowColumn = -1;
    row.tableText.clear();
    row.tableEnds.clear();
    const auto& category = *how_.categoryValues;
    for (int32_t c = 0; c < width; ++c) {
      const size_t at = offset + static_cast<size_t>(c);
      // The readers filled the batch's bands on other cores: asked for well
      // ahead, a cell's values and flags are in cache when it comes, where
      // each cell waited on a load from every band.
      if ((c & 7) == 0 && c + 128 < width)
        for (int32_t b = 0; b < bands; ++b) {
          __builtin_prefetch(band_.values[b] + at + 128);
          if ((c & 63) == 0) __builtin_prefetch(band_.valid[b] + at + 128);
        }
      bool usable = true;
      int32_t read = 0;
      for (int32_t b = 0; b < bands && usable; ++b) {
        if (!band_.valid[b][at]) {
          usable = false;
          break;
        }
        const double v = band_.values[b][at];
        read = b + 1;
        if (b == 0)
          usable = std::find(category.begin(), category.end(), v) != category.end();
        else
          vector_[b - 1] = v;
        bandValues_[b] = v;
      }
      row.bandsRead[c] = read;
      if (!usable) continue;
      row.classified[c] = 1;
      const bool inBins = how_.bins->Contains(vector_.data());
      if (!membership_.Distances(vector_.data())) {
        row.overflowColumn = c;
        return;
      }
      // A cell outside the bins gets no class whatever its memberships: only
      // a table row shows them.
      if (!inBins && !how_.tableText) continue;
      membership_.Memberships(fuzzy_);
      if (how_.tableText) {
        CellStatisticsTable::AppendTextRow(row.tableText, bandValues_.data(), bandValues_.size(), (*how_.xs)[c],
                                           (*how_.ys)[rasterRow], inBins, fuzzy_);
        row.tableEnds.push_back(row.tableText.size());
      }
      if (inBins && fuzzy_.ConfusionIndex <= how_.threshold) row.classes[c] = fuzzy_.Highest;
    }
  }

 private:
  const CellClassification& how_;
  const StackRows& band_;
  FuzzyMembership membership_;
  FuzzyValues fuzzy_;
  std::vector<double> vector_, bandValues_;
};

}  // namespace

void ClassifyRowBand(const CellClassification& how, const StackRows& band, std::vector<ClassifiedRow>& rows,
                     os::KeptWorkers& workers) {
  const int64_t count = static_cast<int64_t>(rows.size());
  // A kernel and its buffers for each worker, made at its first row.
  std::vector<std::optional<RowClassifier>> classifiers(static_cast<size_t>(workers.Workers()));
  workers.Run(count, [&](int64_t i, int32_t w) {
    auto& classifier = classifiers[static_cast<size_t>(w)];
    if (!classifier) classifier.emplace(how, band);
    classifier->Classify(static_cast<int32_t>(i), rows[static_cast<size_t>(i)]);
  });
}

}  // namespace quarnel
