#pragma once
// List boxes (single, multi-select, check-box style) and combo boxes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/Control.h"

namespace forms {

struct ListItem {
  std::string text;
  int32_t itemData = 0;
  bool selected = false;  // selection, or the check state in check-box style
};

struct ListState : ControlState {
  std::vector<ListItem> items;
  int32_t ListIndex = -1;
  int32_t TopIndex = 0;
  bool Sorted = false;
};

struct ListBoxState : ListState {
  int MultiSelect = 0;  // 0 none, 1 simple, 2 extended
  int Style = 0;        // 0 standard, 1 check boxes
};

// Shared list behaviour: items, index, item data.
template <class State>
class ListControl : public ControlWith<State> {
 public:
  using ControlWith<State>::ControlWith;
  std::string List(int32_t i);  // error 380 outside the list
  void SetList(int32_t i, const std::string& text);
  int32_t ListCount();
  int32_t ListIndex();
  void AddItem(const std::string& text, int32_t index = -1);  // -1 appends; fires nothing
  void RemoveItem(int32_t index);                             // fires nothing
  void Clear();                                               // fires nothing
  int32_t ItemData(int32_t i);
  void SetItemData(int32_t i, int32_t v);
  int32_t NewIndex();  // the index of the last item added
  int32_t TopIndex();
  void SetTopIndex(int32_t v);

 protected:
  void CheckIndex(int32_t i);
  int32_t newIndex_ = -1;
};

class ListBox : public ListControl<ListBoxState> {
 public:
  using ListControl::ListControl;
  const char* Kind() const override { return "ListBox"; }
  // >= 0 fires Click (also when re-set); -1 fires Click only when an item was
  // selected; below -1 or >= ListCount: error 380.
  void SetListIndex(int32_t v);
  std::string Text();  // the current item ("" when none)
  int MultiSelect();
  int Style();
  bool Selected(int32_t i);
  void SetSelected(int32_t i, bool v);  // fires Click when the state changes
  int32_t SelCount();

  std::function<void()> Click;
  std::function<void(int index)> ItemCheck;

 private:
  friend class Actions;
};

struct ComboBoxState : ListState {
  int Style = 0;  // 0 drop-down combo (editable), 2 drop-down list
  std::string Text;
  int32_t SelStart = 0;
  int32_t SelLength = 0;
  bool Locked = false;
};

class ComboBox : public ListControl<ComboBoxState> {
 public:
  using ListControl::ListControl;
  const char* Kind() const override { return "ComboBox"; }
  void SetListIndex(int32_t v);  // as ListBox; the text follows the item
  int Style();
  std::string Text();
  // Style 0: any text, fires Change when it differs. Style 2: an item's exact
  // text selects it (Click); any other text: error 383.
  void SetText(const std::string& v);
  int32_t SelStart();
  void SetSelStart(int32_t v);
  int32_t SelLength();
  void SetSelLength(int32_t v);
  bool Locked();
  void SetLocked(bool v);

  std::function<void()> Click;
  std::function<void()> Change;                 // style 0 only
  std::function<void(int& KeyAscii)> KeyPress;  // style 0 only

 private:
  friend class Actions;
};

}  // namespace forms
