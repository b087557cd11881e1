/*
 * Draws a scroll bar in two passes: the wrapped style paints everything but the thumb, then the
 * thumb is painted here, in the rectangle that same style reports for it. Other controls go to the
 * wrapped style untouched. UseScreenStyle installs the style for the whole application and knows
 * an earlier installation by its type.
 */
#include "platform/screen/ScreenStyle.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace screen {

namespace {

class ScreenStyle : public QProxyStyle {
 public:
  ScreenStyle() : QProxyStyle(nullptr) {}  // wraps the application's default style

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // A bar asked to draw without its thumb also goes whole to the wrapped style, as there is
    // nothing to replace.
    if (control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarSlider)) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    // The track and the arrows as the style draws them, the thumb our own.
    QStyleOptionSlider rest(*bar);
    // Cleared in a copy only: the caller's option is const, and its own state still decides the
    // thumb's place and colour below.
    rest.subControls &= ~SC_ScrollBarSlider;
    QProxyStyle::drawComplexControl(control, &rest, painter, widget);
    const QRect thumb = subControlRect(control, bar, SC_ScrollBarSlider, widget);
    // A disabled bar, or one with nothing to scroll (minimum equal to maximum), keeps its bare
    // track, since the first pass left the thumb out.
    if (thumb.isEmpty() || !(bar->state & State_Enabled) || bar->minimum == bar->maximum) return;
    // Tested before hovering when the face is chosen, because a pressed thumb usually has the
    // pointer over it too and must take the darkest grey.
    const bool held = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
    const bool hovered = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_MouseOver);
    const QColor face = held ? QColor(120, 120, 120) : hovered ? QColor(150, 150, 150) : QColor(165, 165, 165);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // drawRect with a one-pixel pen reaches one pixel past the rectangle's right and bottom, hence
    // 2 there and 1 at the left and top. A thumb over pixels 0 to 9 gives a body of 1 to 7 and an
    // outline from 1 to 8, so one pixel stays free on each side.
    const QRect body = thumb.adjusted(1, 1, -2, -2);
    painter->fillRect(body, face);
    painter->setPen(QColor(100, 100, 100));
    painter->drawRect(body);
    painter->setPen(face.lighter(125));  // a light upper and left edge: raised
    painter->drawLine(body.left() + 1, body.top() + 1, body.right() - 1, body.top() + 1);
    painter->drawLine(body.left() + 1, body.top() + 1, body.left() + 1, body.bottom() - 1);
    painter->restore();
  }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // Zero tells the scroll bar that a left click on the track is not a jump to that place, so it
    // pages instead.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

void UseScreenStyle() {
  if (dynamic_cast<ScreenStyle*>(QApplication::style())) return;
  QApplication::setStyle(new ScreenStyle);  // the application owns it
}

}  // namespace screen
