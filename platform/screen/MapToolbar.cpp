/*
 * Adds a toolbar to a window and ties its buttons to one MapView: a plain action resets the view
 * to the full extent, and a group of checkable actions, built from a small table, switches its
 * drag tool.
 */
#include "platform/screen/MapToolbar.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QToolBar>

#include "platform/screen/MapView.h"

namespace screen {

QToolBar* AddMapToolbar(QMainWindow& window, MapView& view) {
  QToolBar* bar = window.addToolBar(QStringLiteral("Map"));
  bar->setObjectName("MapToolbar");
  QAction* full = bar->addAction(QStringLiteral("Full Extent"));
  full->setObjectName("MapFullExtent");
  full->setToolTip(QStringLiteral("Show every layer"));
  // The view is also the connection's context object, so the connection ends with it and the
  // captured reference is not used afterwards.
  QObject::connect(full, &QAction::triggered, &view, [&view] { view.ShowFullExtent(); });
  auto* tools = new QActionGroup(bar);
  tools->setExclusive(true);
  const struct {
    const char* name;
    const char* text;
    const char* tip;
    MapView::Tool tool;
  } choices[] = {
      {"MapPan", "Pan", "Drag the map", MapView::Tool::Pan},
      {"MapSelectFeatures", "Select Features",
       "Drag a box (or click) to select features of the layer picked in the list", MapView::Tool::Select},
  };
  for (const auto& choice : choices) {
    QAction* action = bar->addAction(QString::fromUtf8(choice.text));
    action->setObjectName(choice.name);
    action->setToolTip(QString::fromUtf8(choice.tip));
    action->setCheckable(true);
    // Checking an action in code does not emit triggered, so this does not call SetTool.
    action->setChecked(view.CurrentTool() == choice.tool);
    tools->addAction(action);
    const MapView::Tool tool = choice.tool;
    QObject::connect(action, &QAction::triggered, &view, [&view, tool] { view.SetTool(tool); });
  }
  return bar;
}

}  // namespace screen
