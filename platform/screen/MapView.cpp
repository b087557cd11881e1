#include "platform/screen/MapView.h"

#include <QPainter>

#include "platform/host/app/Map.h"
#include "platform/screen/MapRendering.h"

namespace screen {

MapView::MapView(std::function<std::shared_ptr<host::Map>()> map, QWidget* parent)
    : QWidget(parent), map_(std::move(map)) {
  setMinimumSize(200, 150);
}

void MapView::Redraw() {
  auto map = map_ ? map_() : nullptr;
  if (!map || size().isEmpty()) {
    image_ = QImage();
  } else {
    image_ = RenderMap(*map, size());
  }
  update();
}

void MapView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (image_.isNull()) {
    p.fillRect(rect(), Qt::white);
    return;
  }
  p.drawImage(0, 0, image_);
}

void MapView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Redraw();
}

}  // namespace screen
