/*
 * Keeps an ordered list of tabs and its selection in step. Tabs edits the state held by its
 * TabStrip, so both see one list; positions count from 1 while the vector counts from 0. Edits
 * move the selection silently, and only SetSelectedItem fires Click.
 */
#include "platform/forms/TabStrip.h"

#include "platform/forms/FormsInternal.h"

namespace forms {
namespace {

void Renumber(TabStripState& s) {
  for (size_t i = 0; i < s.tabs.size(); ++i) {
    s.tabs[i].Index = static_cast<int>(i) + 1;
    s.tabs[i].Selected = static_cast<int>(i) + 1 == s.selected;
  }
}

}  // namespace

int Tabs::Count() { return static_cast<int>(strip_.S().tabs.size()); }

Tab& Tabs::Add(int index, const std::string& key, const std::string& caption) {
  TabStripState& s = strip_.S();
  const int n = static_cast<int>(s.tabs.size());
  if (index == -1) index = n + 1;
  if (index < 1 || index > n + 1) detail::Raise(os::err::SubscriptOutOfRange, "TabStrip");
  s.tabs.insert(s.tabs.begin() + (index - 1), Tab{caption, key, index, false});
  // Keeps the same tab selected when one goes in at or before it: with tab 2 selected, an insert
  // at 1 makes it 3.
  if (s.selected >= index) ++s.selected;
  if (s.selected == 0) s.selected = 1;  // the first tab is selected without an event
  Renumber(s);
  return s.tabs[index - 1];
}

void Tabs::Remove(int index) {
  TabStripState& s = strip_.S();
  if (index < 1 || index > static_cast<int>(s.tabs.size())) detail::Raise(os::err::SubscriptOutOfRange, "TabStrip");
  s.tabs.erase(s.tabs.begin() + (index - 1));
  // Losing the selected tab selects the first one left, not a neighbour.
  if (s.selected == index)
    s.selected = s.tabs.empty() ? 0 : 1;
  else if (s.selected > index)
    --s.selected;
  Renumber(s);
}

void Tabs::Remove(const std::string& key) { Remove(Item(key).Index); }

Tab& Tabs::Item(int index) {
  TabStripState& s = strip_.S();
  if (index < 1 || index > static_cast<int>(s.tabs.size())) detail::Raise(os::err::SubscriptOutOfRange, "TabStrip");
  return s.tabs[index - 1];
}

Tab& Tabs::Item(const std::string& key) {
  for (Tab& t : strip_.S().tabs)
    if (t.Key == key) return t;
  detail::Raise(os::err::SubscriptOutOfRange, "TabStrip");
}

void Tabs::Clear() {
  strip_.S().tabs.clear();
  strip_.state_.selected = 0;
}

int TabStrip::SelectedItem() { return S().selected; }

void TabStrip::SetSelectedItem(int index) {
  TabStripState& s = S();
  if (index < 1 || index > static_cast<int>(s.tabs.size())) detail::Raise(os::err::SubscriptOutOfRange, Kind());
  s.selected = index;
  Renumber(s);
  // Fired last, so a handler reads the new selection; choosing the tab already selected fires too.
  Fire("Click", Click);
}

}  // namespace forms
