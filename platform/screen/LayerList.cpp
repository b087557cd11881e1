/*
 * Fills a checkable list from the map's layers and carries the user's picks and ticks back to the
 * document. The layers of the last fill are kept in row order, so a row number from a signal leads
 * straight to its layer. During a fill a flag holds back the handlers, because the list's own
 * changes raise the same signals as the user's.
 */
#include "platform/screen/LayerList.h"

#include <algorithm>

#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/screen/MapProjection.h"
#include "platform/screen/ScreenUnits.h"

namespace screen {

LayerList::LayerList(std::function<std::shared_ptr<host::MapDocument>()> document,
                     std::function<void()> visibilityChanged, QWidget* parent)
    : QListWidget(parent), document_(std::move(document)), visibilityChanged_(std::move(visibilityChanged)) {
  setObjectName("LayerList");
  setSelectionMode(QAbstractItemView::SingleSelection);
  QObject::connect(this, &QListWidget::currentRowChanged, this, [this](int row) { Picked(row); });
  QObject::connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { Checked(item); });
}

std::shared_ptr<host::Layer> LayerList::LayerAt(int row) const {
  return row >= 0 && static_cast<size_t>(row) < shown_.size() ? shown_[static_cast<size_t>(row)] : nullptr;
}

void LayerList::ShowDocument() {
  // Set before clear(), which can report row -1: Picked would then empty the document's selection
  // before it is read below.
  showing_ = true;
  clear();
  auto document = document_();
  auto map = document->FocusMap();
  shown_ = map->Layers(true);
  auto selected = document->SelectedItem();
  // The selected layer may have been replaced by a run that wrote its data
  // anew: the layer on the same data takes its place as the selection.
  auto selectedLayer = std::dynamic_pointer_cast<host::Layer>(selected);
  if (selectedLayer && std::find(shown_.begin(), shown_.end(), selectedLayer) == shown_.end()) {
    // A layer without a source matches nothing, so the selection ends empty. When several layers
    // share the source, the last one in the list wins, as the loop runs on.
    selected.reset();
    for (const auto& layer : shown_)
      if (selectedLayer->Source() && layer->Source() == selectedLayer->Source()) selected = layer;
    document->SetSelectedItem(selected);
  }
  for (size_t row = 0; row < shown_.size(); ++row) {
    const auto& layer = shown_[row];
    // Giving the list as parent appends the item, so its row equals the layer's index in shown_.
    auto* item = new QListWidgetItem(Q(layer->Name()), this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(layer->Visible() ? Qt::Checked : Qt::Unchecked);
    if (!layer->Valid()) item->setForeground(Qt::gray);
    if (Unplaceable(*layer, *map)) {
      item->setText(Q(layer->Name() + " (not drawn: another reference)"));
      item->setForeground(Qt::gray);
      item->setToolTip(Q(UnplaceableNote(*layer)));
    }
    if (selected && selected == layer) setCurrentRow(static_cast<int>(row));
  }
  showing_ = false;
}

void LayerList::Picked(int row) {
  if (showing_) return;
  // Row -1, which Qt reports when no row is current, gives a null layer and so clears the
  // document's selection.
  document_()->SetSelectedItem(LayerAt(row));
}

void LayerList::Checked(QListWidgetItem* item) {
  if (showing_ || !item) return;
  auto layer = LayerAt(row(item));
  if (!layer) return;
  const bool visible = item->checkState() == Qt::Checked;
  // itemChanged also fires for changes of text or colour; only a real change of the tick may mark
  // the document dirty.
  if (layer->Visible() == visible) return;
  layer->SetVisible(visible);
  document_()->SetDirty(true);  // the document keeps each layer's visibility
  if (visibilityChanged_) visibilityChanged_();
}

}  // namespace screen
