/*
 * Keeps the items, current index and selection of list boxes and combo boxes. The ListControl
 * template holds the item handling they share, while ListBox and ComboBox add their own meaning of
 * selection and text. Indices count from 0, and a ListIndex of -1 means no current item. Changing
 * the items adjusts ListIndex without an event; setting ListIndex through its setter is what fires
 * Click.
 */
#include "platform/forms/Lists.h"

#include <algorithm>

#include "platform/forms/FormsInternal.h"

namespace forms {
namespace {

// Folds ASCII letters only; bytes of accented or other UTF-8 characters stay as they are and sort
// by value.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

template <class State>
void ListControl<State>::CheckIndex(int32_t i) {
  // The valid range ends at size - 1, so an empty list rejects every index.
  if (i < 0 || i >= static_cast<int32_t>(this->S().items.size()))
    detail::Raise(os::err::InvalidPropertyValue, this->Kind());
}

template <class State>
std::string ListControl<State>::List(int32_t i) {
  // Reading past the end gives an empty text, as dialogs probing a list expect.
  auto& items = this->S().items;
  // Only negative indices raise: with three items List(3) is empty text, but List(-1) is an error.
  if (i < 0) detail::Raise(os::err::InvalidPropertyValue, this->Kind());
  return i < static_cast<int32_t>(items.size()) ? items[i].text : std::string();
}

template <class State>
void ListControl<State>::SetList(int32_t i, const std::string& text) {
  CheckIndex(i);
  this->S().items[i].text = text;
}

template <class State>
int32_t ListControl<State>::ListCount() {
  return static_cast<int32_t>(this->S().items.size());
}

template <class State>
int32_t ListControl<State>::ListIndex() {
  return this->S().ListIndex;
}

template <class State>
void ListControl<State>::AddItem(const std::string& text, int32_t index) {
  State& s = this->S();
  const int32_t n = static_cast<int32_t>(s.items.size());
  // An index equal to the count is allowed and appends.
  if (index < -1 || index > n) detail::Raise(os::err::InvalidPropertyValue, this->Kind());
  if (index == -1) {
    index = n;
    // Sorting applies only when no index is given; an explicit position is taken as it is. The
    // binary search relies on the items already being in case-insensitive order. An equal text
    // goes after the existing ones: adding "PEAR" to "apple", "Pear" gives index 2.
    if (s.Sorted) {
      const std::string key = Lower(text);
      index = static_cast<int32_t>(
          std::upper_bound(s.items.begin(), s.items.end(), key,
                           [](const std::string& k, const ListItem& it) { return k < Lower(it.text); }) -
          s.items.begin());
    }
  }
  s.items.insert(s.items.begin() + index, ListItem{text, 0, false});
  // Keeps the same item current after the shift: with item 2 current, inserting at 1 makes it 3. A
  // ListIndex of -1 is below every position and stays.
  if (s.ListIndex >= index) ++s.ListIndex;
  newIndex_ = index;
}

template <class State>
void ListControl<State>::RemoveItem(int32_t index) {
  CheckIndex(index);
  State& s = this->S();
  s.items.erase(s.items.begin() + index);
  // Removing the current item leaves none current, without a Click. Removing an earlier one shifts
  // the index down, so 4 becomes 3 when item 1 goes.
  if (s.ListIndex == index)
    s.ListIndex = -1;
  else if (s.ListIndex > index)
    --s.ListIndex;
}

template <class State>
void ListControl<State>::Clear() {
  State& s = this->S();
  s.items.clear();
  s.ListIndex = -1;
  s.TopIndex = 0;
}

template <class State>
int32_t ListControl<State>::ItemData(int32_t i) {
  CheckIndex(i);
  return this->S().items[i].itemData;
}

template <class State>
void ListControl<State>::SetItemData(int32_t i, int32_t v) {
  CheckIndex(i);
  this->S().items[i].itemData = v;
}

template <class State>
int32_t ListControl<State>::NewIndex() {
  // newIndex_ is not part of the State struct, so the implicit load that S() would do has to be
  // asked for here.
  this->Touch();
  return newIndex_;
}

template <class State>
int32_t ListControl<State>::TopIndex() {
  return this->S().TopIndex;
}

template <class State>
void ListControl<State>::SetTopIndex(int32_t v) {
  this->S().TopIndex = v;
}

// The template bodies are in this source only, so a further state type needs its own instantiation
// here or its users will not link.
template class ListControl<ListBoxState>;
template class ListControl<ComboBoxState>;

void ListBox::SetListIndex(int32_t v) {
  ListBoxState& s = S();
  if (v < -1 || v >= static_cast<int32_t>(s.items.size())) detail::Raise(os::err::InvalidPropertyValue, Kind());
  // Only in this mode do the selected flags follow ListIndex. In the others, moving the current
  // item leaves the flags alone.
  const bool single = s.MultiSelect == 0 && s.Style == 0;
  if (v == -1) {
    const bool had = s.ListIndex != -1;
    s.ListIndex = -1;
    if (single)
      for (auto& it : s.items) it.selected = false;
    // Clearing fires Click only if an item was current, whereas setting an index fires it even
    // when the index is unchanged.
    if (had) Fire("Click", Click);
    return;
  }
  s.ListIndex = v;
  if (single)
    for (size_t i = 0; i < s.items.size(); ++i) s.items[i].selected = static_cast<int32_t>(i) == v;
  Fire("Click", Click);
}

std::string ListBox::Text() {
  ListBoxState& s = S();
  return s.ListIndex >= 0 ? s.items[s.ListIndex].text : std::string();
}

int ListBox::MultiSelect() { return S().MultiSelect; }
int ListBox::Style() { return S().Style; }

bool ListBox::Selected(int32_t i) {
  CheckIndex(i);
  // CheckIndex has already gone through S(), so state_ can be used directly.
  return state_.items[i].selected;
}

void ListBox::SetSelected(int32_t i, bool v) {
  CheckIndex(i);
  ListBoxState& s = state_;
  // A single-selection list delegates to SetListIndex to keep flag and index in step, which also
  // fires Click. Deselecting an item that is not current does nothing.
  if (s.MultiSelect == 0 && s.Style == 0) {
    if (v)
      SetListIndex(i);
    else if (s.ListIndex == i)
      SetListIndex(-1);
    return;
  }
  // With multiple selection, Click follows a real change of the flag, and ListIndex is not moved.
  if (s.items[i].selected == v) return;
  s.items[i].selected = v;
  Fire("Click", Click);
}

int32_t ListBox::SelCount() {
  int32_t n = 0;
  for (const auto& it : S().items)
    if (it.selected) ++n;
  return n;
}

void ComboBox::SetListIndex(int32_t v) {
  ComboBoxState& s = S();
  if (v < -1 || v >= static_cast<int32_t>(s.items.size())) detail::Raise(os::err::InvalidPropertyValue, Kind());
  if (v == -1) {
    const bool had = s.ListIndex != -1;
    s.ListIndex = -1;
    // The text mirrors the current item, so it is emptied along with the index.
    s.Text.clear();
    if (had) Fire("Click", Click);
    return;
  }
  s.ListIndex = v;
  s.Text = s.items[v].text;
  Fire("Click", Click);
}

int ComboBox::Style() { return S().Style; }
std::string ComboBox::Text() { return S().Text; }

void ComboBox::SetText(const std::string& v) {
  ComboBoxState& s = S();
  // In style 2 the text can only be one of the items. An exact, case-sensitive match selects that
  // item and fires Click, not Change; any other text raises the read-only error.
  if (s.Style == 2) {
    for (size_t i = 0; i < s.items.size(); ++i) {
      if (s.items[i].text == v) {
        SetListIndex(static_cast<int32_t>(i));
        return;
      }
    }
    throw os::Error(os::err::ReadOnlyProperty, "Quarnel.Platform.ComboBox",
                    os::StandardDescription(os::err::ReadOnlyProperty));
  }
  if (s.Text == v) return;
  s.Text = v;
  // Free text is current only if it equals an item, so the index is looked up afresh.
  s.ListIndex = -1;
  for (size_t i = 0; i < s.items.size(); ++i)
    if (s.items[i].text == v) s.ListIndex = static_cast<int32_t>(i);
  // Keeps the caret within the new text, counted in bytes: a start of 8 becomes 5 when the text
  // has 5 bytes.
  s.SelStart = std::min<int32_t>(s.SelStart, static_cast<int32_t>(v.size()));
  s.SelLength = 0;
  Fire("Change", Change);
}

int32_t ComboBox::SelStart() { return S().SelStart; }
void ComboBox::SetSelStart(int32_t v) {
  // Negative starts become 0, with no upper limit applied. Moving the start also drops the
  // selection.
  S().SelStart = std::max(0, v);
  state_.SelLength = 0;
}
int32_t ComboBox::SelLength() { return S().SelLength; }
void ComboBox::SetSelLength(int32_t v) { S().SelLength = std::max(0, v); }
bool ComboBox::Locked() { return S().Locked; }
void ComboBox::SetLocked(bool v) { S().Locked = v; }

}  // namespace forms
