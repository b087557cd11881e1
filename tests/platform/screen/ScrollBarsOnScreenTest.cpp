// Scroll bars under real input: in a list and in a multi-line text box the
// thumb is seen where the content stands (at the top of its track while the
// first rows show), and dragging it with the mouse moves the content the way
// the thumb moves: down toward the end, up back to the start.
#include <QAbstractScrollArea>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <optional>
#include <utility>

#include "tests/platform/screen/RealInputSupport.h"
#include "tests/platform/screen/ScreenTestForms.h"

namespace screentest {
namespace {

// The rows of the track, top and bottom, where the thumb is seen: those that
// stand out darker from the track along the bar's middle column, as a user
// tells the thumb from its trough.
std::optional<std::pair<int, int>> ThumbSeen(QScrollBar* bar) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = Qt::Vertical;
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.pageStep = bar->pageStep();
  option.singleStep = bar->singleStep();
  option.subControls = QStyle::SC_All;
  const QRect track = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
  const QImage shot = bar->grab().toImage();
  const int x = bar->width() / 2;
  int lightest = 0;
  for (int y = track.top(); y <= track.bottom(); ++y) lightest = std::max(lightest, qGray(shot.pixel(x, y)));
  int top = -1, bottom = -1;
  for (int y = track.top(); y <= track.bottom(); ++y) {
    if (qGray(shot.pixel(x, y)) > lightest - 40) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  if (top < 0) return std::nullopt;
  return std::make_pair(top - track.top(), bottom - track.top());
}

class ScrollBars : public RealInput {
 protected:
  // Drags the thumb by dy pixels with the mouse, from its middle as seen.
  static void DragThumb(QScrollBar* bar, int dy) {
    const auto seen = ThumbSeen(bar);
    ASSERT_TRUE(seen.has_value()) << "no thumb is seen";
    const QPoint from =
        bar->mapToGlobal(QPoint(bar->width() / 2, 0)) + QPoint(0, (seen->first + seen->second) / 2 + TrackTop(bar));
    const auto at = [](QPoint p) { return std::to_string(p.x()) + " " + std::to_string(p.y()); };
    // No --sync: the pointer may already stand where a move goes.
    std::string moves = "mousemove " + at(from) + " sleep 0.1 mousedown 1";
    for (int k = 1; k <= 4; ++k) moves += " sleep 0.05 mousemove " + at(from + QPoint(0, dy * k / 4));
    X(moves + " sleep 0.05 mouseup 1");
  }
  static int TrackTop(QScrollBar* bar) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar).top();
  }
};

TEST_F(ScrollBars, DraggingTheThumbOfAListOrATextBoxMovesTheContentTheWayTheThumbMoves) {
  auto form = forms::MakeForm<frmKinds>();
  // A list of 18 rasters and a text of 40 lines, in boxes below the rest.
  form->Design().Height = 9000 + 420;
  auto below = [](auto& design, int32_t left) {
    design.Left = left;
    design.Top = 7050;
    design.Width = 2400;
    design.Height = 1800;
  };
  below(form->lstLayers.Design(), 120);
  below(form->txtNotes.Design(), 3000);
  form->lstLayers.Design().items.clear();
  for (int i = 1; i <= 18; ++i) form->lstLayers.Design().items.push_back({"raster " + std::to_string(i)});
  std::string lines;
  for (int i = 1; i <= 40; ++i) lines += "line " + std::to_string(i) + "\r\n";
  form->txtNotes.Design().Text = lines;
  form->txtNotes.Design().ScrollBars = 2;
  ShowModal(*form, [&] {
    for (const char* name : {"lstLayers", "txtNotes"}) {
      SCOPED_TRACE(name);
      auto* area = Widget<QAbstractScrollArea>(*form, name);
      ASSERT_NE(area, nullptr);
      QScrollBar* bar = area->verticalScrollBar();
      ASSERT_TRUE(bar->isVisible()) << "the content fits: no scroll bar";
      ASSERT_EQ(bar->value(), 0);
      const auto atStart = ThumbSeen(bar);
      ASSERT_TRUE(atStart.has_value()) << "no thumb is seen";
      EXPECT_LE(atStart->first, 2) << "the first rows show, but the thumb is seen " << atStart->first
                                   << " px down its track";

      DragThumb(bar, 25);
      const auto down = ThumbSeen(bar);
      EXPECT_GT(bar->value(), 0) << "dragged down, the content did not move toward its end";
      ASSERT_TRUE(down.has_value());
      EXPECT_NEAR(down->first - atStart->first, 25, 4) << "the thumb is not seen where it was dragged";

      DragThumb(bar, -40);
      EXPECT_EQ(bar->value(), 0) << "dragged back up, the content did not return to its start";
    }
  });
}

}  // namespace
}  // namespace screentest
