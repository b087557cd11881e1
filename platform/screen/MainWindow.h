#pragma once
// The host's desktop window: the library's toolbars and menus (from the
// host's menu model), the map's layer list, the map view and its toolbar.
// A command chosen runs with its dialogs on screen; the layers it adds show
// at once. A box drawn with the map's select tool selects features of the
// layer picked in the list. Closing the window saves the document, asking
// first when it changed.

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QListWidget;
class QMenu;

namespace host {
class Application;
class Layer;
struct MenuNode;
}  // namespace host

namespace screen {

class LayerList;
class MapView;
struct Box;

class MainWindow : public QMainWindow {
 public:
  MainWindow(std::shared_ptr<host::Application> application, std::string documentPath);

  // The layer list and the map again, from the document; the map at once,
  // or after the window has painted what a closed dialog uncovered (the
  // end of a command).
  void ShowDocument(bool afterPaint = false);
  MapView& View() const { return *view_; }
  QListWidget& LayerList() const;
  // Runs a command as its menu item does; when its job has ended the status
  // bar no longer shows what it was doing.
  void Run(const std::string& progID);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  // Selects the features of the picked layer that the box (map
  // coordinates) meets, in place of its selection before.
  void SelectInBox(const Box& box);
  // Saves the document; a refused save (a full disk, a file another program
  // changed) is shown, not thrown through the event loop. False when refused.
  bool SaveDocument();
  void AddItems(QMenu& menu, const host::MenuNode& node);
  QAction* CommandAction(const host::MenuNode& node);

  std::shared_ptr<host::Application> application_;
  std::string documentPath_;
  MapView* view_ = nullptr;
  screen::LayerList* layers_ = nullptr;
};

}  // namespace screen
