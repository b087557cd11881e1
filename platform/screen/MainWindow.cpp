/*
 * Ties the application's menu model, the layer list and the map view together in one window. A
 * command travels by its progID: the action carries it as object name, Run hands it to the
 * application, and the list and map are then filled again from the document. Ticking a layer or
 * drawing a selection box takes a shorter path that redraws the view without refilling the list.
 * The callbacks ask the application for the document at each use and keep no copy. Closing is
 * refused while a job runs, and when changes are neither saved nor given up.
 */
#include "platform/screen/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/MenuNodes.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/render/Bitmap.h"
#include "platform/screen/LayerList.h"
#include "platform/screen/MapProjection.h"
#include "platform/screen/MapSelection.h"
#include "platform/screen/MapToolbar.h"
#include "platform/screen/MapView.h"
#include "platform/screen/ScreenUnits.h"

namespace screen {

namespace {

// Builds the icon pixel by pixel from the command's bitmap; without pixels or with no width the
// icon is empty, and the action shows its caption alone.
QIcon IconOf(host::ICommand& command) {
  const host::BitmapImage* bits = host::BitmapPixels(command.Bitmap());
  if (!bits || bits->width <= 0) return {};
  QImage image(bits->width, bits->height, QImage::Format_ARGB32);
  for (int y = 0; y < bits->height; ++y)
    for (int x = 0; x < bits->width; ++x) {
      // Pixels lie row by row with three colour bytes each: in a bitmap 16 wide, x = 3 and y = 2
      // give i = 35 and the colour bytes 105 to 107.
      const size_t i = static_cast<size_t>(y * bits->width + x);
      // A mask shorter than the picture, or none, leaves the pixels it does not cover opaque.
      const bool opaque = i < bits->mask.size() ? bits->mask[i] != 0 : true;
      image.setPixel(x, y, qRgba(bits->rgb[3 * i], bits->rgb[3 * i + 1], bits->rgb[3 * i + 2], opaque ? 255 : 0));
    }
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace

MainWindow::MainWindow(std::shared_ptr<host::Application> application, std::string documentPath)
    : application_(std::move(application)), documentPath_(std::move(documentPath)) {
  setObjectName("QuarnelMainWindow");
  setWindowTitle(Q("Quarnel - " + documentPath_));
  view_ = new MapView([this] { return application_->Document()->FocusMap(); }, this);
  view_->setObjectName("MapView");
  setCentralWidget(view_);
  auto* dock = new QDockWidget(QStringLiteral("Layers"), this);
  dock->setObjectName("LayersDock");
  dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
  layers_ = new screen::LayerList([this] { return application_->Document(); }, [this] { view_->Redraw(); }, dock);
  dock->setWidget(layers_);
  addDockWidget(Qt::LeftDockWidgetArea, dock);
  BuildMenus();
  AddMapToolbar(*this, *view_);
  view_->SetBoxSelected([this](const Box& box) { SelectInBox(box); });
  statusBar();
  // What the library writes to the status bar's first pane shows in ours.
  application_->StatusBar()->SetEcho([this](const std::string& text) { statusBar()->showMessage(Q(text)); });
  resize(1000, 700);
  // Last, because it fills the list, redraws the view and may write to the status bar, which must
  // all exist by now.
  ShowDocument();
}

QAction* MainWindow::CommandAction(const host::MenuNode& node) {
  auto* action = new QAction(Q(node.caption), this);
  // The object name is more than a label: AddItems reads the progID back from it to find the
  // command when a menu opens.
  action->setObjectName(Q(node.progID));
  if (node.command) {
    action->setIcon(IconOf(*node.command));
    action->setToolTip(Q(node.command->Tooltip()));
    action->setStatusTip(Q(node.command->Message()));
  }
  // A copy for the lambda to keep, so a later click does not depend on the node.
  const std::string progID = node.progID;
  QObject::connect(action, &QAction::triggered, this, [this, progID] { Run(progID); });
  return action;
}

// Fills a menu from the node's children and calls itself for submenus, so each level gets its own
// aboutToShow handler and refreshes its own entries when it opens.
void MainWindow::AddItems(QMenu& menu, const host::MenuNode& node) {
  for (const auto& child : node.children) {
    if (!host::HoldsCommand(child)) continue;  // a submenu with no working command would be a dead end
    // Skipped children add nothing, so a group start that ends up first in the menu gets no
    // separator above it.
    if (child.groupStart && !menu.isEmpty()) menu.addSeparator();
    if (child.kind == host::MenuNode::Kind::Command) {
      menu.addAction(CommandAction(child));
    } else {
      QMenu* sub = menu.addMenu(Q(child.caption));
      AddItems(*sub, child);
    }
  }
  // Commands say when they can run; a running job refuses every other.
  QObject::connect(&menu, &QMenu::aboutToShow, this, [this, &menu] {
    for (QAction* a : menu.actions()) {
      // Separators and submenu entries have no object name; they are no commands and stay as they
      // are.
      if (a->objectName().isEmpty()) continue;
      auto command = application_->FindCommand(S(a->objectName()));
      a->setEnabled(command && command->Enabled() && !application_->IsBusy());
    }
  });
}

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  QAction* save = file->addAction(QStringLiteral("&Save"));
  QObject::connect(save, &QAction::triggered, this, [this] { SaveDocument(); });
  QAction* quit = file->addAction(QStringLiteral("E&xit"));
  QObject::connect(quit, &QAction::triggered, this, [this] { close(); });
  for (const auto& toolbar : application_->Toolbars()) {
    if (!host::HoldsCommand(toolbar)) continue;
    // The menu bar keeps the access key marks of a caption, while toolbars and their buttons show
    // it without them.
    QToolBar* bar = addToolBar(Q(host::StripAccessKeys(toolbar.caption)));
    bar->setObjectName(Q(toolbar.progID));
    for (const auto& item : toolbar.children) {
      if (!host::HoldsCommand(item)) continue;
      if (item.kind == host::MenuNode::Kind::Command) {
        bar->addAction(CommandAction(item));
        continue;
      }
      // A toolbar's menu sits both in the menu bar and on the toolbar.
      QMenu* menu = menuBar()->addMenu(Q(item.caption));
      AddItems(*menu, item);
      auto* button = new QToolButton(bar);
      button->setText(Q(host::StripAccessKeys(item.caption)));
      // The button opens the very menu that hangs in the menu bar, so one aboutToShow handler
      // serves both places.
      button->setMenu(menu);
      button->setPopupMode(QToolButton::InstantPopup);
      bar->addWidget(button);
    }
  }
}

void MainWindow::Run(const std::string& progID) {
  const bool ran = application_->RunCommand(progID);
  // A job's last progress message ("Calculating ...") is not left standing.
  if (ran) statusBar()->clearMessage();
  // Follows the clearing above, since ShowDocument may put a note on the status bar that clearing
  // would wipe out. It runs whether or not the command succeeded.
  ShowDocument(true);
}

QListWidget& MainWindow::LayerList() const { return *layers_; }

void MainWindow::ShowDocument(bool afterPaint) {
  layers_->ShowDocument();
  if (afterPaint)
    view_->RedrawAfterPaint();
  else
    view_->Redraw();
  // A layer the map cannot place is not drawn: the status bar says which.
  std::string notes;
  auto map = application_->Document()->FocusMap();
  for (const auto& layer : map->Layers(true))
    if (Unplaceable(*layer, *map)) notes += (notes.empty() ? "" : "; ") + UnplaceableNote(*layer);
  // With no notes the message already on the bar is left alone. Two undrawn layers give one line,
  // their notes joined by "; ".
  if (!notes.empty()) statusBar()->showMessage(Q(notes));
}

void MainWindow::SelectInBox(const Box& box) {
  auto document = application_->Document();
  // The result is null when the selected item is empty or something other than a feature layer,
  // and the user is then told to pick one.
  auto layer = host::TryQuery<host::FeatureLayer>(document->SelectedItem());
  if (!layer || !layer->Valid()) {
    statusBar()->showMessage(QStringLiteral("Pick a feature layer in the list to select its features"));
    return;
  }
  const std::vector<int32_t> ids = FeaturesInBox(*layer, *document->FocusMap(), box);
  // A box that meets no feature empties the selection, so a drag over blank map deselects.
  if (ids.empty())
    layer->Selection()->Clear();
  else
    layer->Select(ids);
  // Announced after either branch, once the new selection is in place.
  layer->Selection()->SelectionChanged();
  document->UpdateDocument();  // the document keeps each layer's selection: closing saves it
  statusBar()->showMessage(
      Q(std::to_string(ids.size()) + (ids.size() == 1 ? " feature" : " features") + " selected in " + layer->Name()));
  view_->Redraw();
}

// The result matters to closeEvent, which keeps the window open on false. A std::exception from
// the save ends here in a message box.
bool MainWindow::SaveDocument() {
  try {
    application_->SaveDocument(documentPath_);
    return true;
  } catch (const std::exception& e) {
    QMessageBox::critical(this, QStringLiteral("Quarnel"), Q(std::string("Cannot save the document: ") + e.what()));
    return false;
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (application_->IsBusy()) {  // a job is running: it must end first
    event->ignore();
    return;
  }
  // An unchanged document closes without a question. Otherwise No goes on to accept and drops the
  // changes, while Cancel keeps the window open.
  if (application_->Document()->IsDirty()) {
    const auto answer =
        QMessageBox::question(this, QStringLiteral("Quarnel"), Q("Save the changes to " + documentPath_ + "?"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel) {
      event->ignore();
      return;
    }
    // A refused save also stops the closing, or the unsaved changes would be lost with the window.
    if (answer == QMessageBox::Yes && !SaveDocument()) {
      event->ignore();
      return;
    }
  }
  event->accept();
}

}  // namespace screen
