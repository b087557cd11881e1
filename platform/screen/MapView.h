#pragma once
// The map on screen: the focus map drawn in the widget, redrawn when told
// the layers changed or when the widget's size changes. The wheel zooms
// about the pointer; a drag pans (with the middle button always, with the
// left one under the pan tool); under the select tool a dragged box (or a
// click) hands its box to the window, which selects the features in it.
// Until the user zooms or pans the view shows the full extent, which
// follows the layers as they come and go.

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/screen/MapRendering.h"

namespace host {
class Map;
}

namespace screen {

class MapView : public QWidget {
 public:
  enum class Tool { Pan, Select };

  // `map` gives the map to draw at each redraw (the document may change).
  explicit MapView(std::function<std::shared_ptr<host::Map>()> map, QWidget* parent = nullptr);
  // Draws the map now when the view is on the screen; before, the drawing
  // waits for the view's first paint, so that a window over a document of
  // many layers appears at once (blank, "Drawing the map...") and the map
  // follows, drawn once at the window's own size.
  void Redraw();
  // Draws the map again once the view has painted what it shows now: what a
  // closing dialog uncovered is painted at once, not after every layer has
  // been read again.
  void RedrawAfterPaint();
  // What is drawn, a waiting drawing made first.
  const QImage& Image();
  // Map coordinates to the widget's pixels of what is drawn now.
  const MapFrame& Frame();

  void ShowFullExtent();
  // factor > 1 zooms in; the map point under `about` stays under it.
  void Zoom(double factor, QPointF about);
  void Pan(QPoint by);  // the map moves with the pointer by these pixels

  Tool CurrentTool() const { return tool_; }
  void SetTool(Tool tool);
  // Called with the box (in map coordinates) the select tool drew.
  void SetBoxSelected(std::function<void(const Box&)> selected) { boxSelected_ = std::move(selected); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // What the view shows when the user chose it: the map point at the
  // widget's centre and the map units per pixel.
  struct Placement {
    double centreX = 0, centreY = 0, scale = 1;
  };
  MapFrame FrameToDraw() const;
  void Draw();
  void DrawWaiting();
  // The shown placement, taken from the full extent when none is chosen.
  std::optional<Placement> Current() const;

  std::function<std::shared_ptr<host::Map>()> map_;
  QImage image_;
  MapFrame frame_;
  bool waiting_ = false;                // a drawing asked for while the view was not on the screen
  bool scheduled_ = false;              // the waiting drawing is queued after a paint
  std::optional<Placement> placement_;  // none: the full extent
  Tool tool_ = Tool::Pan;
  std::function<void(const Box&)> boxSelected_;
  // A drag under way: where it started, where the pointer is, and whether it pans.
  std::optional<QPoint> dragFrom_;
  QPoint dragTo_;
  bool dragPans_ = false;
  int wheelRest_ = 0;  // eighths of a degree not yet turned into a zoom step
};

}  // namespace screen
