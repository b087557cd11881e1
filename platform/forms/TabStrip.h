#pragma once
// Tab strips: a collection of tabs (1-based), one selected.

#include <functional>
#include <string>
#include <vector>

#include "platform/forms/Control.h"

namespace forms {

struct Tab {
  std::string Caption;
  std::string Key;
  int Index = 0;  // 1-based
  bool Selected = false;
};

struct TabStripState : ControlState {
  std::vector<Tab> tabs;
  int selected = 0;  // 1-based; 0 none
};

class TabStrip;

class Tabs {
 public:
  explicit Tabs(TabStrip& strip) : strip_(strip) {}
  int Count();
  Tab& Add(int index = -1, const std::string& key = "", const std::string& caption = "");  // -1 appends
  void Remove(int index);
  void Remove(const std::string& key);
  Tab& Item(int index);  // 1-based; error 9 outside
  Tab& Item(const std::string& key);
  void Clear();

 private:
  TabStrip& strip_;
};

class TabStrip : public ControlWith<TabStripState> {
 public:
  using ControlWith::ControlWith;
  const char* Kind() const override { return "TabStrip"; }
  forms::Tabs Tabs() { return forms::Tabs(*this); }
  int SelectedItem();               // 1-based index of the selected tab, 0 when none
  void SetSelectedItem(int index);  // fires Click; error 9 outside

  std::function<void()> Click;

 private:
  friend class forms::Tabs;
};

}  // namespace forms
