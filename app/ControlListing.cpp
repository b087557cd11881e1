/*
 * Turns a loaded form into a plain description and prints that as an aligned listing. DescribeForm
 * copies names, values and notes out of the live controls, so the later steps work on strings
 * alone. NoteAlikeItems is an optional step between the two: it tells apart list items that read
 * the same, and FormatControls prints its notes when they are there.
 */
#include "app/ControlListing.h"

#include <algorithm>
#include <map>

#include "platform/forms/Buttons.h"
#include "platform/forms/Control.h"
#include "platform/forms/Form.h"
#include "platform/forms/Lists.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TabStrip.h"
#include "platform/forms/TextControls.h"
#include "platform/host/app/Application.h"

namespace app {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A long or multi-line text as its first line, cut to fit a listing.
std::string Short(const std::string& text) {
  // Counts the text without the dots: 60 characters stay whole, while 61 become 60 and "...".
  constexpr size_t kLongest = 60;
  // Without a line break the search gives npos and substr takes the whole text. For "ab" followed
  // by a second line the result is "ab...", the dots showing that something was left out.
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  if (line.size() > kLongest)
    line = line.substr(0, kLongest) + "...";
  else if (line.size() < text.size())
    line += "...";
  return line;
}

// Asks for items by index from 0; a count of zero or less gives an empty list.
std::vector<std::string> ListItems(int count, const std::function<std::string(int)>& item) {
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i) items.push_back(item(i));
  return items;
}

// Fills kind, actions, value and items; false for controls no action reaches.
bool DescribeKind(forms::Control& c, ControlDescription& d) {
  // The first cast that succeeds decides the kind. Empty actions mean that a script cannot change
  // the control now, as when it is locked; the control is still listed.
  if (auto* t = dynamic_cast<forms::TextBox*>(&c)) {
    d.kind = t->MultiLine() ? "multi-line text box" : "text box";
    d.actions = t->Locked() ? "" : "set, type";
    d.value = Quoted(Short(t->Text()));
    if (t->Locked()) d.notes.push_back("locked");
  } else if (auto* cb = dynamic_cast<forms::ComboBox*>(&c)) {
    // Style 2 takes no typed text, so pick is its one action.
    const bool list = cb->Style() == 2;
    d.kind = list ? "drop-down list" : "combo box";
    d.actions = cb->Locked() ? "" : list ? "pick" : "pick, set, type";
    d.value = Quoted(cb->Text());
    d.items = ListItems(cb->ListCount(), [cb](int i) { return cb->List(i); });
  } else if (auto* l = dynamic_cast<forms::ListBox*>(&c)) {
    // Style is tested before MultiSelect, here and for the actions, so a check-box list is called
    // that whatever its MultiSelect says.
    d.kind = l->Style() == 1 ? "check-box list" : l->MultiSelect() != 0 ? "multi-select list" : "list box";
    d.actions = l->Style() == 1 ? "pick, check" : l->MultiSelect() != 0 ? "pick, select" : "pick";
    d.value = Quoted(l->Text());
    d.items = ListItems(l->ListCount(), [l](int i) { return l->List(i); });
  } else if (auto* k = dynamic_cast<forms::CheckBox*>(&c)) {
    d.kind = "check box";
    d.actions = "check";
    d.value = std::string(k->Value() == 1   ? "checked"
                          : k->Value() == 2 ? "grey"
                                            : "unchecked") +
              " " + Quoted(host::StripAccessKeys(k->Caption()));
  } else if (auto* o = dynamic_cast<forms::OptionButton*>(&c)) {
    d.kind = "option button";
    d.actions = "option";
    d.value = std::string(o->Value() ? "chosen" : "not chosen") + " " + Quoted(host::StripAccessKeys(o->Caption()));
  } else if (auto* b = dynamic_cast<forms::CommandButton*>(&c)) {
    d.kind = "button";
    d.actions = "press";
    d.value = Quoted(host::StripAccessKeys(b->Caption()));
    if (b->Default()) d.notes.push_back("default (Enter)");
    if (b->Cancel()) d.notes.push_back("cancel (Escape)");
  } else if (auto* s = dynamic_cast<forms::TabStrip*>(&c)) {
    d.kind = "tab strip";
    d.actions = "tab";
    auto tabs = s->Tabs();
    // Tabs count from 1 while ListItems counts from 0: three tabs are fetched as 1, 2 and 3. The
    // lambda may hold tabs by reference because ListItems is done with it before returning.
    d.items = ListItems(tabs.Count(), [&tabs](int i) { return tabs.Item(i + 1).Caption; });
    d.value = "tab " + std::to_string(s->SelectedItem());
  } else if (auto* r = dynamic_cast<forms::RichTextBox*>(&c)) {
    d.kind = "rich-text box";
    d.actions = r->Locked() ? "" : "set";
    d.value = Quoted(Short(r->Text()));
    if (r->Locked()) d.notes.push_back("locked");
  } else {
    return false;
  }
  return true;
}

}  // namespace

FormDescription DescribeForm(forms::Form& form) {
  FormDescription f;
  f.name = form.Name();
  f.caption = form.Caption();
  std::vector<forms::Control*> controls = form.Controls();
  // A stable sort, so controls with the same TabIndex keep the order the form gives them in.
  std::stable_sort(controls.begin(), controls.end(),
                   [](forms::Control* a, forms::Control* b) { return a->TabIndex() < b->TabIndex(); });
  for (forms::Control* c : controls) {
    ControlDescription d;
    d.name = c->Name();
    // Controls without a known kind are dropped here, before any notes are gathered for them.
    if (!DescribeKind(*c, d)) continue;
    // Hidden and disabled are tested separately, so one control can carry both notes.
    if (!c->EffectivelyVisible()) d.notes.push_back("hidden");
    if (!c->EffectivelyEnabled()) {
      const std::string why = form.DisabledReason(*c);
      d.notes.push_back(why.empty() ? "disabled" : "disabled: " + why);
    }
    if (!c->ToolTipText().empty()) d.notes.push_back("tip: " + Quoted(c->ToolTipText()));
    f.controls.push_back(std::move(d));
  }
  return f;
}

std::string ItemTextAfterNumber(const std::string& item) {
  size_t digits = 0;
  while (digits < item.size() && item[digits] >= '0' && item[digits] <= '9') ++digits;
  // Needs at least one digit followed directly by "] ", so "2]x" and "classes" come back
  // unchanged. For "12]  classes" digits is 2, and the loop below skips both spaces to reach
  // "classes". An item of digits alone compares unequal without going out of range.
  if (digits == 0 || item.compare(digits, 2, "] ") != 0) return item;
  size_t text = digits + 1;
  while (text < item.size() && item[text] == ' ') ++text;
  return item.substr(text);
}

// Items "1]  dem", "2]  soil" and "3]  dem" get the notes "occurrence 1", none and "occurrence 2",
// each with its source added when the lookup gives one.
void NoteAlikeItems(FormDescription& form, const ItemSourceLookup& sourceOf) {
  for (auto& c : form.controls) {
    // Sized to match items and cleared, so a second call replaces the notes rather than adding to
    // them.
    c.itemNotes.assign(c.items.size(), "");
    // The full count is needed before the first note, because the lookup is told how many items
    // are alike.
    std::map<std::string, int> count;
    for (const auto& item : c.items) ++count[ItemTextAfterNumber(item)];
    std::map<std::string, int> seen;
    for (size_t i = 0; i < c.items.size(); ++i) {
      const std::string text = ItemTextAfterNumber(c.items[i]);
      const int alike = count[text];
      if (alike < 2) continue;
      const int occurrence = ++seen[text];
      // The lookup may be an empty function; the note then holds the occurrence alone.
      const std::string source = sourceOf ? sourceOf(text, occurrence, alike) : "";
      c.itemNotes[i] = "occurrence " + std::to_string(occurrence) + (source.empty() ? "" : ": " + source);
    }
  }
}

std::string FormatControls(const FormDescription& form) {
  // The widths are measured over all controls first, so that the columns line up.
  size_t nameWidth = 0, kindWidth = 0, actionWidth = 0;
  for (const auto& c : form.controls) {
    nameWidth = std::max(nameWidth, c.name.size());
    kindWidth = std::max(kindWidth, c.kind.size());
    actionWidth = std::max(actionWidth, c.actions.size());
  }
  // Leaves two spaces after the longest entry. When no control has actions the width is 0 but "-"
  // is one character long; the unsigned sum 0 - 1 + 2 still comes to 1, giving one space.
  auto pad = [](const std::string& s, size_t width) { return s + std::string(width - s.size() + 2, ' '); };
  std::string out = form.name + "  " + Quoted(form.caption) + "\n";
  for (const auto& c : form.controls) {
    std::string line = "  " + pad(c.name, nameWidth) + pad(c.kind, kindWidth) +
                       pad(c.actions.empty() ? "-" : c.actions, actionWidth) + c.value;
    for (const auto& note : c.notes) line += "; " + note;
    out += line + "\n";
    if (!c.items.empty()) {
      std::string items;
      for (size_t i = 0; i < c.items.size(); ++i) {
        // The bounds test covers a form that NoteAlikeItems has not been run on, whose itemNotes
        // are empty.
        const bool noted = i < c.itemNotes.size() && !c.itemNotes[i].empty();
        items += (items.empty() ? "" : ", ") + Quoted(c.items[i]) + (noted ? " (" + c.itemNotes[i] + ")" : "");
      }
      // The indent, two spaces plus the name column, puts the items under the kind column.
      out += "  " + std::string(nameWidth + 2, ' ') + "items: " + items + "\n";
    }
  }
  return out;
}

}  // namespace app
