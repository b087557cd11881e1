#pragma once
// A line control on screen: a widget spanning the line's box, transparent to
// the mouse, drawing the line in the form's colour and width.

#include <QColor>
#include <QLine>
#include <QPainter>
#include <QWidget>

namespace screen {

class LineWidget : public QWidget {
 public:
  explicit LineWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void SetLine(QLine line, QColor color, int width) {
    if (line == line_ && color == color_ && width == width_) return;
    line_ = line;
    color_ = color;
    width_ = width;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(color_, width_));
    p.drawLine(line_);
  }

 private:
  QLine line_;
  QColor color_ = Qt::black;
  int width_ = 1;
};

}  // namespace screen
