#pragma once
// The map's own toolbar: "Full Extent" shows every layer again; "Pan" and
// "Select Features" choose what a drag on the map does (the wheel always
// zooms, the middle button always pans).

class QMainWindow;
class QToolBar;

namespace screen {

class MapView;

QToolBar* AddMapToolbar(QMainWindow& window, MapView& view);

}  // namespace screen
