/*
 * Shows a map as a cached image and turns wheel and mouse input into a new placement or a selected
 * box. An empty placement_ means the full extent is fitted at each drawing; Zoom and Pan fill it,
 * ShowFullExtent clears it. Draw sets image_ and frame_ together, so pixels are converted to map
 * coordinates with the frame of the picture last drawn. While waiting_ is set that picture is out
 * of date: a paint schedules the drawing, whereas Image() and Frame() do it at once.
 */
#include "platform/screen/MapView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "platform/host/app/Map.h"

namespace screen {

namespace {

// One wheel notch (120 eighths of a degree) zooms by this factor.
constexpr double kZoomStep = 1.25;
// A press and release closer than this (pixels) is a click, not a box: it
// selects what lies within this distance of the pointer.
constexpr int kClickTolerance = 3;
// The full extent leaves this many pixels free at each side: a point at the
// edge of the layers shows whole.
constexpr int kFullExtentMargin = 8;

}  // namespace

MapView::MapView(std::function<std::shared_ptr<host::Map>()> map, QWidget* parent)
    : QWidget(parent), map_(std::move(map)) {
  setMinimumSize(200, 150);
  SetTool(Tool::Pan);
}

// A placement keeps the centre and scale, so a resize shows more or less map around the same
// centre. With a width of 200, a scale of 10 and centreX 5000, xmin is 4000.
MapFrame MapView::FrameToDraw() const {
  if (!placement_) {
    auto map = map_ ? map_() : nullptr;
    return map ? FitMap(*map, size(), kFullExtentMargin) : MapFrame{};
  }
  MapFrame f;
  f.scale = placement_->scale;
  f.xmin = placement_->centreX - width() / 2.0 * f.scale;
  f.ymax = placement_->centreY + height() / 2.0 * f.scale;
  f.valid = true;
  return f;
}

// Without a placement the centre comes from the last drawn frame, which lets the first zoom or pan
// start from the full extent; there is none before a valid drawing.
std::optional<MapView::Placement> MapView::Current() const {
  if (placement_) return placement_;
  if (!frame_.valid) return std::nullopt;
  const QPointF centre = frame_.ToMap(QPointF(width() / 2.0, height() / 2.0));
  return Placement{centre.x(), centre.y(), frame_.scale};
}

// A hidden widget is not drawn now: the request is kept in waiting_ until a paint or a call for
// the image.
void MapView::Redraw() {
  if (!isVisible()) {
    waiting_ = true;
    return;
  }
  Draw();
}

void MapView::RedrawAfterPaint() {
  waiting_ = true;
  update();
}

const QImage& MapView::Image() {
  DrawWaiting();
  return image_;
}

const MapFrame& MapView::Frame() {
  DrawWaiting();
  return frame_;
}

void MapView::DrawWaiting() {
  if (waiting_) Draw();
}

void MapView::Draw() {
  waiting_ = false;
  auto map = map_ ? map_() : nullptr;
  if (!map || size().isEmpty()) {
    frame_ = MapFrame{};
    image_ = QImage();
  } else {
    frame_ = FrameToDraw();
    image_ = RenderMap(*map, frame_, size());
  }
  update();
}

void MapView::ShowFullExtent() {
  placement_.reset();
  Redraw();
}

// The map point under the pointer keeps its pixel. With factor 2, a centre at x 100 and the
// pointer at x 140, the new centre is 140 - 40 / 2 = 120: half the distance at half the scale.
void MapView::Zoom(double factor, QPointF about) {
  auto p = Current();
  if (!p || !(factor > 0)) return;
  const double scale = p->scale / factor;
  // Repeated zooming can take the scale to zero or infinity; the placement then stays as it was.
  if (!std::isfinite(scale) || !(scale > 0)) return;
  // The map point under the pointer, before and after.
  const double mx = p->centreX + (about.x() - width() / 2.0) * p->scale;
  const double my = p->centreY - (about.y() - height() / 2.0) * p->scale;
  placement_ = Placement{mx + (p->centreX - mx) / factor, my + (p->centreY - my) / factor, scale};
  Redraw();
}

void MapView::Pan(QPoint by) {
  auto p = Current();
  if (!p) return;
  // The centre moves against the drag: 10 pixels to the right at scale 2 takes it 20 map units
  // left. The sign differs for y because pixel rows grow downwards and map y upwards.
  p->centreX -= by.x() * p->scale;
  p->centreY += by.y() * p->scale;
  placement_ = p;
  Redraw();
}

void MapView::SetTool(Tool tool) {
  tool_ = tool;
  setCursor(tool == Tool::Pan ? Qt::OpenHandCursor : Qt::CrossCursor);
}

void MapView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  if (waiting_) {
    // This paint goes to the screen first, with the map drawn before if there
    // is one; the map is drawn anew right after it, in the next turn of the
    // event loop.
    if (!image_.isNull()) {
      p.drawImage(0, 0, image_);
    } else {
      p.setPen(Qt::darkGray);
      p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Drawing the map..."));
    }
    // Several paints may come before the timer fires; the flag keeps it to one pending timer.
    if (!scheduled_) {
      scheduled_ = true;
      QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        DrawWaiting();
      });
    }
    return;
  }
  if (image_.isNull()) return;
  // During a pan the finished image is just shifted; the map is not rendered again until the
  // button is released.
  if (dragFrom_ && dragPans_) {
    p.drawImage(dragTo_ - *dragFrom_, image_);
    return;
  }
  p.drawImage(0, 0, image_);
  if (dragFrom_) {
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(*dragFrom_, dragTo_).normalized());
  }
}

void MapView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Redraw();
}

void MapView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (image_.isNull()) waiting_ = true;
  update();
}

void MapView::wheelEvent(QWheelEvent* event) {
  // Fine-grained wheels send parts of a notch, so the remainder is carried over: 200 gives one
  // step and leaves 80, and -200 gives -1 and leaves -80.
  wheelRest_ += event->angleDelta().y();
  const int steps = wheelRest_ / 120;
  wheelRest_ -= steps * 120;
  if (steps != 0) Zoom(std::pow(kZoomStep, steps), event->position());
  event->accept();
}

void MapView::mousePressEvent(QMouseEvent* event) {
  const bool pan = event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && tool_ == Tool::Pan);
  const bool box = event->button() == Qt::LeftButton && tool_ == Tool::Select;
  if (!pan && !box) return QWidget::mousePressEvent(event);
  dragFrom_ = event->position().toPoint();
  dragTo_ = *dragFrom_;
  dragPans_ = pan;
  if (pan) setCursor(Qt::ClosedHandCursor);
  event->accept();
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_) return QWidget::mouseMoveEvent(event);
  dragTo_ = event->position().toPoint();
  update();
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragFrom_) return QWidget::mouseReleaseEvent(event);
  dragTo_ = event->position().toPoint();
  const QPoint from = *dragFrom_;
  // The drag ends before Pan redraws; otherwise later paints would still shift the image by the
  // drag.
  dragFrom_.reset();
  // Brings back the tool's own cursor after the closed hand of a pan.
  SetTool(tool_);
  if (dragPans_) {
    if (dragTo_ != from)
      Pan(dragTo_ - from);
    else
      update();
    return;
  }
  // Repaints without the dashed box, even when no selection follows.
  update();
  if (!frame_.valid || !boxSelected_) return;
  // Normalized because a drag may go in any direction. A click becomes a 6 by 6 pixel box around
  // the release point.
  QRectF pixels = QRectF(QPointF(from), QPointF(dragTo_)).normalized();
  if (pixels.width() < kClickTolerance && pixels.height() < kClickTolerance)
    pixels = QRectF(QPointF(dragTo_) - QPointF(kClickTolerance, kClickTolerance),
                    QSizeF(2 * kClickTolerance, 2 * kClickTolerance));
  // The bottom left pixel corner gives the smallest map x and y, the top right the largest, as Box
  // expects them.
  const QPointF a = frame_.ToMap(pixels.bottomLeft()), b = frame_.ToMap(pixels.topRight());
  boxSelected_(Box{a.x(), a.y(), b.x(), b.y()});
}

}  // namespace screen
