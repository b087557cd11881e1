#pragma once
// The map's layer list, as a table of contents: every layer top first (a
// group before its members), greyed when its data did not open, with a
// check box that shows or hides it on the map. The layer picked in the list
// becomes the document's selected item: the dialogs preselect it, and the
// map's select tool selects its features.

#include <QListWidget>
#include <functional>
#include <memory>
#include <vector>

namespace host {
class Layer;
class MapDocument;
}  // namespace host

namespace screen {

class LayerList : public QListWidget {
 public:
  // `document` gives the document at each use; `visibilityChanged` runs
  // after a check box showed or hid a layer.
  LayerList(std::function<std::shared_ptr<host::MapDocument>()> document, std::function<void()> visibilityChanged,
            QWidget* parent = nullptr);
  // The list again, from the document.
  void ShowDocument();
  // The layer of a row; null outside the list.
  std::shared_ptr<host::Layer> LayerAt(int row) const;

 private:
  void Picked(int row);
  void Checked(QListWidgetItem* item);

  std::function<std::shared_ptr<host::MapDocument>()> document_;
  std::function<void()> visibilityChanged_;
  std::vector<std::shared_ptr<host::Layer>> shown_;  // row by row
  bool showing_ = false;
};

}  // namespace screen
