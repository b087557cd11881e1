#pragma once
// The map on screen: the focus map drawn to fit the widget, redrawn when
// told the layers changed or when the widget's size changes.

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

namespace host {
class Map;
}

namespace screen {

class MapView : public QWidget {
 public:
  // `map` gives the map to draw at each redraw (the document may change).
  explicit MapView(std::function<std::shared_ptr<host::Map>()> map, QWidget* parent = nullptr);
  void Redraw();
  const QImage& Image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::function<std::shared_ptr<host::Map>()> map_;
  QImage image_;
};

}  // namespace screen
