#pragma once
// The output side of the distances at points: the new table, existing field
// or new field the output step chose, prepared before the values are read,
// written point by point and finished after the last point; the point
// layer's selection and table window put back; and the clean exit of a run
// that ends between preparing and finishing (no edit left open, no empty
// new table, no new field left behind).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Variant.h"

namespace host {
class Application;
class Editor;
class FeatureClass;
class FeatureLayer;
class Field;
class MapDocument;
class Row;
class RowCursor;
class SelectionSet;
class Table;
}  // namespace host

namespace quarnel {

struct PointOutputResult;

class PointDistanceOutput {
 public:
  PointDistanceOutput(std::shared_ptr<host::Application> application, std::shared_ptr<host::FeatureLayer> layer);
  ~PointDistanceOutput();
  PointDistanceOutput(const PointDistanceOutput&) = delete;
  PointDistanceOutput& operator=(const PointDistanceOutput&) = delete;

  // Makes the table or field and starts editing for the field outputs. A
  // table that cannot be made (the user declined every name) is error 91,
  // in a personal geodatabase error 20010.
  void Prepare(const PointOutputResult& choice);
  // "Selected Mahalanobis Output Options:" and the option's lines.
  const std::string& OptionLines() const { return optionLines_; }
  // The option as the report's rich text.
  const std::string& RichOption() const { return richOption_; }

  void Write(int32_t oid, double squaredDistance);
  // A point that gets no distance: an existing field that can hold Null is
  // set to Null there, so that a value an earlier run left never reads as
  // this run's.
  void WriteNoDistance(int32_t oid);
  // What the output holds for the points without a distance, for the report.
  std::string NoDistanceNote() const;
  // Flushes; adds a new table to the map in a table window, or saves the
  // edits of the field outputs.
  void Finish(const std::shared_ptr<host::MapDocument>& document);
  // An exit before Finish: the edits are discarded, a new table is deleted
  // and a new field removed. Never throws; also run by the destructor.
  void Abandon() noexcept;

 private:
  void StartEditing();
  // Sets the value column of the point's feature; the writes are committed
  // once, when the output is finished.
  void StoreValue(int32_t oid, const host::Variant& value);

  std::shared_ptr<host::Application> application_;
  std::shared_ptr<host::FeatureLayer> layer_;
  std::shared_ptr<host::FeatureClass> features_;
  std::shared_ptr<host::Editor> editor_;
  int32_t choice_ = -1;
  bool prepared_ = false, finished_ = false, editing_ = false, stored_ = false;
  bool fieldTakesNull_ = false;
  int32_t valueColumn_ = -1, linkColumn_ = -1;
  std::shared_ptr<host::Table> table_;
  std::shared_ptr<host::Row> buffer_;
  std::shared_ptr<host::RowCursor> insert_;
  std::shared_ptr<host::Field> newField_;
  std::map<int32_t, host::Variant> linkValues_;  // each point's value of the link field
  std::string optionLines_, richOption_;
};

// The layer's selection at the start of a run: its identifiers in
// enumeration order (empty when nothing was selected).
std::vector<int32_t> SaveSelection(const host::FeatureLayer& layer);

// Adds the saved identifiers back to the layer's selection (the working text
// gains "Selection Set:" and one line per identifier) and replaces an open
// table window of the layer by a new one.
void RestoreSelection(const std::shared_ptr<host::FeatureLayer>& layer, const std::vector<int32_t>& saved,
                      const std::shared_ptr<host::Application>& application,
                      const std::shared_ptr<host::MapDocument>& document, std::string& workingText);

}  // namespace quarnel
