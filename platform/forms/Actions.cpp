/*
 * Performs user actions on forms and controls, and refuses with a DriverError what the target
 * cannot take. An action first passes CheckForm or CheckControl, then casts the control to the
 * kind it needs, checks locks and index ranges, and only then goes through the control's setters
 * or events. The text forms of Pick, Check and Select find an index with ItemIndex and hand it to
 * their index forms. Handlers run in the middle of an action and may disable, hide or unload its
 * target, so Type tests the target again before each key.
 */
#include "platform/forms/Actions.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/forms/Buttons.h"
#include "platform/forms/Driver.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/Lists.h"
#include "platform/forms/NearestNames.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TabStrip.h"
#include "platform/forms/TextControls.h"

namespace forms {
namespace {

// Names a control in refusals as form and control joined by a dot, such as "Main.Ok".
std::string Id(Control& c) { return c.Parent().Name() + "." + c.Name(); }

// Being [[noreturn]], it lets callers use a cast result straight after the refusing test, and lets
// ItemIndex and Find end without a return.
[[noreturn]] void Refuse(const std::string& message) { throw DriverError(message); }

// What a list holds, for a pick that missed: "; its items are 'a' and 'b'".
// Every item is named: the one meant may be anywhere in a long list.
std::string ItemsText(int count, const std::function<std::string(int)>& item) {
  if (count == 0) return "; it has no items";
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i) items.push_back(item(i));
  return "; its items are " + QuotedList(items);
}

// Zero needs its own text, since count - 1 would give a range ending at -1; a count of 3 gives "0
// to 2".
std::string IndexText(int count) {
  if (count == 0) return "; it has no items";
  return "; its items count from 0 to " + std::to_string(count - 1);
}

// "classes" of "12]  classes" or "3] classes"; nullopt for an item without
// such a number.
std::optional<std::string_view> TextAfterNumber(std::string_view item) {
  // For "12]  classes" digits ends at 2, the two characters there are "] ", text starts at 3 and
  // skips the blanks to 5, which leaves "classes".
  size_t digits = 0;
  while (digits < item.size() && item[digits] >= '0' && item[digits] <= '9') ++digits;
  // An item of digits alone is fine here: substr at the very end of a view yields an empty view,
  // which fails the comparison.
  if (digits == 0 || item.substr(digits, 2) != "] ") return std::nullopt;
  size_t text = digits + 1;
  while (text < item.size() && item[text] == ' ') ++text;
  // The view points into the caller's characters, so it must not outlive the item it was cut from.
  return item.substr(text);
}

// "at 0 and 3" for a refusal that names where items of one text are.
std::string Positions(const std::vector<int>& at) {
  std::vector<std::string> numbers;
  for (int i : at) numbers.push_back(std::to_string(i));
  std::string text;
  // The last number is joined with "and", the earlier ones with commas: 0, 3 and 7 give "at 0, 3
  // and 7".
  for (size_t i = 0; i < numbers.size(); ++i)
    text += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + numbers[i];
  return "at " + text;
}

// The item of a list box or combo box with this text: the exact text, or
// in the numbered layer lists ("1]  classes") the text after the number.
// Two layers or tables of one name make two items of one text: without an
// occurrence (the k-th such item from the top, counted from 1) that is
// refused rather than one of them taken.
int ItemIndex(Control& c, const std::string& text, int occurrence) {
  int count = 0;
  // Hides which kind of list this is, so that the search and the refusals below are written once
  // for both.
  std::function<std::string(int)> item;
  if (auto* l = dynamic_cast<ListBox*>(&c)) {
    count = l->ListCount();
    item = [l](int i) { return l->List(i); };
  } else if (auto* cb = dynamic_cast<ComboBox*>(&c)) {
    count = cb->ListCount();
    item = [cb](int i) { return cb->List(i); };
  } else {
    Refuse("Control '" + Id(c) + "' is not a list");
  }
  std::vector<int> exact, numbered;
  for (int i = 0; i < count; ++i) {
    if (item(i) == text) exact.push_back(i);
    // An item without a number gives nullopt, which equals no text, not even an empty one. The
    // temporary string lives until the comparison is done.
    if (TextAfterNumber(item(i)) == text) numbered.push_back(i);
  }
  // Exact matches win outright: with the items "classes" and "1]  classes", the text "classes"
  // finds only the first, and the numbered one is not counted as a second occurrence.
  const bool byNumber = exact.empty();
  const std::vector<int>& found = byNumber ? numbered : exact;
  const std::string what = "'" + text + "'" + (byNumber ? " after their numbers" : "");
  if (found.empty()) Refuse("List '" + Id(c) + "' has no item '" + text + "'" + ItemsText(count, item));
  // With matches at 0 and 3, occurrence 2 returns index 3 and occurrence 3 is refused.
  if (occurrence > 0) {
    if (static_cast<size_t>(occurrence) > found.size())
      Refuse("List '" + Id(c) + "' has " + std::to_string(found.size()) + " item" + (found.size() == 1 ? "" : "s") +
             " " + what + ", not " + std::to_string(occurrence));
    return found[static_cast<size_t>(occurrence) - 1];
  }
  if (found.size() == 1) return found.front();
  std::vector<std::string> items;
  for (int i : found) items.push_back(item(i));
  Refuse("List '" + Id(c) + "' has " + std::to_string(found.size()) + " items " + what + " (" + QuotedList(items) +
         ", " + Positions(found) +
         "); give \"occurrence\" (1 for the first from the top), the whole item or its "
         "index");
}

// Decodes a UTF-8 text into code points (each typed as one key).
std::vector<int> Keys(const std::string& s) {
  std::vector<int> keys;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    // n is the number of continuation bytes after the lead byte, and the masks below keep the lead
    // byte's payload bits. The bytes C3 A9 give n = 1 and cp = 3, then (3 << 6) | 0x29 = 0xE9, one
    // key for two bytes.
    int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
    int cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    // The size test keeps a sequence cut off at the end of the text from being read past it.
    for (int k = 1; k <= n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    keys.push_back(cp);
    i += n + 1;
  }
  return keys;
}

std::string Utf8(int cp) {
  std::string out;
  detail::AppendUtf8(out, static_cast<char32_t>(cp));
  return out;
}

// One typed key into a text: the selection is replaced, backspace deletes.
std::string ApplyKey(const std::string& text, int32_t& selStart, int32_t& selLength, int key) {
  // The selection is counted in characters while substr works on bytes, so both ends are converted
  // before any cutting. The caller gets the new caret back through selStart and selLength.
  const size_t a = ByteOffset(text, selStart), b = ByteOffset(text, selStart + selLength);
  if (key == 8) {
    // With a selection, backspace removes just that and leaves the caret at its start.
    if (selLength > 0) {
      selLength = 0;
      return text.substr(0, a) + text.substr(b);
    }
    if (selStart == 0) return text;
    // The bytes from p to a are the one character before the caret: in "abc" with the caret at 2
    // this leaves "ac" and the caret at 1.
    const size_t p = ByteOffset(text, selStart - 1);
    --selStart;
    return text.substr(0, p) + text.substr(a);
  }
  // Typing X over the "b" of "abc" (start 1, length 1) gives "aXc" with the caret at 2.
  const std::string ins = Utf8(key);
  selStart += 1;
  selLength = 0;
  return text.substr(0, a) + ins + text.substr(b);
}

}  // namespace

Control& Actions::Find(Form& form, const std::string& name) {
  Control* c = form.Control(name);
  if (c) return *c;
  std::vector<std::string> names;
  for (Control* each : form.Controls()) names.push_back(each->Name());
  // An unknown name is answered with similar ones from this form; when none is near, the message
  // ends after the name.
  const auto nearest = NearestNames(name, names);
  Refuse("Form '" + form.Name() + "' has no control '" + name + "'" +
         (nearest.empty() ? "" : "; the nearest names are " + QuotedList(nearest)));
}

bool Actions::TakesActions(Form& form) {
  if (!form.IsLoaded() || !form.Visible() || !form.Enabled()) return false;
  // A modal form must also be the topmost one, so a modal form beneath another takes no actions
  // until it is on top again.
  if (form.IsModal()) return TopModalForm() == &form;
  return true;
}

void Actions::CheckForm(Form& form) {
  if (!form.IsLoaded() || !form.Visible()) Refuse("Form '" + form.Name() + "' is not shown");
  if (!TakesActions(form)) Refuse("Form '" + form.Name() + "' is not the top modal form");
}

// Tests from the outside in: the form, then visibility, then the enabled state, so the refusal
// names the outermost obstacle.
void Actions::CheckControl(Control& c) {
  CheckForm(c.Parent());
  if (!c.EffectivelyVisible()) Refuse("Control '" + Id(c) + "' is not visible");
  if (!c.EffectivelyEnabled()) {
    std::string why;
    // If the control's own flag is off, the form is asked for a reason. Otherwise a container must
    // be the cause, and the walk outwards stops at the nearest disabled one.
    if (!c.Common().Enabled) {
      const std::string reason = c.Parent().DisabledReason(c);
      if (!reason.empty()) why = ": " + reason;
    } else {
      for (Control* box = c.Container(); box; box = box->Container())
        if (!box->Common().Enabled) {
          why = " (its container '" + box->Name() + "' is disabled)";
          break;
        }
    }
    Refuse("Control '" + Id(c) + "' is disabled" + why);
  }
}

void Actions::SetText(Control& c, const std::string& text) {
  CheckControl(c);
  if (auto* t = dynamic_cast<TextBox*>(&c)) {
    if (t->Locked()) Refuse("Text box '" + Id(c) + "' is locked");
    t->SetText(text);
  } else if (auto* cb = dynamic_cast<ComboBox*>(&c)) {
    // Style 2 is tested before the lock because free text is refused there whether or not the box
    // is locked.
    if (cb->Style() == 2) Refuse("Combo box '" + Id(c) + "' is a drop-down list: pick an item");
    if (cb->Locked()) Refuse("Combo box '" + Id(c) + "' is locked");
    cb->SetText(text);
  } else if (auto* r = dynamic_cast<RichTextBox*>(&c)) {
    if (r->Locked()) Refuse("Rich-text box '" + Id(c) + "' is locked");
    r->SetText(text);
  } else {
    Refuse("Control '" + Id(c) + "' takes no text");
  }
}

void Actions::Type(Control& c, const std::string& chars) {
  CheckControl(c);
  auto* t = dynamic_cast<TextBox*>(&c);
  auto* cb = dynamic_cast<ComboBox*>(&c);
  if (!t && !(cb && cb->Style() == 0)) Refuse("Control '" + Id(c) + "' takes no typing");
  if ((t && t->Locked()) || (cb && cb->Locked())) Refuse("Control '" + Id(c) + "' is locked");
  for (int key : Keys(chars)) {
    // The handlers of the previous key may have disabled or hidden the control or unloaded the
    // form; the remaining keys are then dropped without a refusal.
    if (!c.EffectivelyEnabled() || !c.EffectivelyVisible() || !c.Parent().IsLoaded()) break;
    int k = key;
    if (t) {
      c.Parent().RunHandler(c.Name(), "KeyPress",
                            t->KeyPress ? std::function<void()>([&] { t->KeyPress(k); }) : std::function<void()>());
      // A key that is 0 after KeyPress is not inserted. If the form is gone, the test at the top
      // of the loop ends the typing.
      if (k == 0 || !c.Parent().IsLoaded()) continue;
      int32_t ss = t->SelStart(), sl = t->SelLength();
      const int32_t max = t->MaxLength();
      // The selected characters are taken off because the key replaces them: 5 characters with 1
      // selected and a limit of 5 count as 4, so the key goes in. A limit of 0 means none, and
      // backspace is exempt.
      if (k != 8 && max > 0 && CharCount(t->Text()) - sl >= max) continue;
      const std::string text = ApplyKey(t->Text(), ss, sl, k);
      t->SetText(text);
      // The caret is placed after SetText and held within the text as it now stands, which may be
      // shorter than the one just set.
      t->state_.SelStart = std::min(ss, CharCount(t->state_.Text));
      t->state_.SelLength = 0;
    } else {
      c.Parent().RunHandler(c.Name(), "KeyPress",
                            cb->KeyPress ? std::function<void()>([&] { cb->KeyPress(k); }) : std::function<void()>());
      if (k == 0 || !c.Parent().IsLoaded()) continue;
      // Clamped before the edit, so that a stored caret beyond the end of the text counts as its
      // end.
      int32_t ss = std::min(cb->SelStart(), CharCount(cb->Text())), sl = cb->SelLength();
      const std::string text = ApplyKey(cb->Text(), ss, sl, k);
      cb->SetText(text);
      cb->state_.SelStart = ss;
      cb->state_.SelLength = 0;
    }
  }
}

void Actions::Pick(Control& c, int index) {
  CheckControl(c);
  if (auto* l = dynamic_cast<ListBox*>(&c)) {
    // List indexes count from 0, so the item count itself is already out of range.
    if (index < 0 || index >= l->ListCount())
      Refuse("List '" + Id(c) + "' has no item " + std::to_string(index) + IndexText(l->ListCount()));
    l->SetListIndex(index);
  } else if (auto* cb = dynamic_cast<ComboBox*>(&c)) {
    if (cb->Locked()) Refuse("Combo box '" + Id(c) + "' is locked");
    if (index < 0 || index >= cb->ListCount())
      Refuse("List '" + Id(c) + "' has no item " + std::to_string(index) + IndexText(cb->ListCount()));
    cb->SetListIndex(index);
  } else {
    Refuse("Control '" + Id(c) + "' is not a list");
  }
}

void Actions::Pick(Control& c, const std::string& text, int occurrence) {
  // Checked before the search, so that a disabled or hidden list is refused for that reason and
  // not for a missing item.
  CheckControl(c);
  Pick(c, ItemIndex(c, text, occurrence));
}

void Actions::Check(Control& c, bool value) {
  CheckControl(c);
  auto* box = dynamic_cast<CheckBox*>(&c);
  if (!box) Refuse("Control '" + Id(c) + "' is not a check box");
  // A box already in the wanted state is left alone, so no Click fires for it.
  if ((box->Value() == 1) != value) box->SetValue(value ? 1 : 0);
}

void Actions::Check(Control& c, const std::string& text, bool value, int occurrence) {
  CheckControl(c);
  auto* l = dynamic_cast<ListBox*>(&c);
  if (!l || l->Style() != 1) Refuse("Control '" + Id(c) + "' is not a check-box list");
  Check(c, ItemIndex(c, text, occurrence), value);
}

void Actions::Check(Control& c, int index, bool value) {
  CheckControl(c);
  auto* l = dynamic_cast<ListBox*>(&c);
  if (!l || l->Style() != 1) Refuse("Control '" + Id(c) + "' is not a check-box list");
  if (index < 0 || index >= l->ListCount())
    Refuse("List '" + Id(c) + "' has no item " + std::to_string(index) + IndexText(l->ListCount()));
  if (l->Selected(index) == value) return;
  // State is written before the events, so that the ItemCheck and Click handlers see the new tick
  // and the new ListIndex.
  l->state_.items[index].selected = value;
  l->state_.ListIndex = index;
  l->Fire("ItemCheck",
          l->ItemCheck ? std::function<void()>([l, index] { l->ItemCheck(index); }) : std::function<void()>());
  l->Fire("Click", l->Click);
}

void Actions::Select(Control& c, int index, bool value) {
  CheckControl(c);
  auto* l = dynamic_cast<ListBox*>(&c);
  if (!l || l->MultiSelect() == 0) Refuse("Control '" + Id(c) + "' is not a multi-select list");
  if (index < 0 || index >= l->ListCount())
    Refuse("List '" + Id(c) + "' has no item " + std::to_string(index) + IndexText(l->ListCount()));
  // ListIndex moves first, so whatever SetSelected sets off already finds the item as the current
  // one.
  l->state_.ListIndex = index;
  l->SetSelected(index, value);
}

void Actions::Select(Control& c, const std::string& text, bool value, int occurrence) {
  CheckControl(c);
  auto* l = dynamic_cast<ListBox*>(&c);
  if (!l || l->MultiSelect() == 0) Refuse("Control '" + Id(c) + "' is not a multi-select list");
  Select(c, ItemIndex(c, text, occurrence), value);
}

void Actions::Choose(Control& c) {
  CheckControl(c);
  auto* o = dynamic_cast<OptionButton*>(&c);
  if (!o) Refuse("Control '" + Id(c) + "' is not an option button");
  // Choosing an option that is already chosen is accepted but fires no Click.
  o->SetValue(true);
}

void Actions::SelectTab(Control& c, int index) {
  CheckControl(c);
  auto* t = dynamic_cast<TabStrip*>(&c);
  if (!t) Refuse("Control '" + Id(c) + "' is not a tab strip");
  // Tabs count from 1, unlike list items: with 3 tabs the valid indexes are 1 to 3.
  if (index < 1 || index > t->Tabs().Count()) Refuse("Tab strip '" + Id(c) + "' has no tab " + std::to_string(index));
  t->SetSelectedItem(index);
}

void Actions::Press(Control& c) {
  CheckControl(c);
  auto* b = dynamic_cast<CommandButton*>(&c);
  if (!b) Refuse("Control '" + Id(c) + "' is not a command button");
  b->FireClick();
}

void Actions::PressKey(Form& form, Key key) {
  CheckForm(form);
  // Accepts null, so the result of a failed cast can be passed in directly.
  auto usable = [](CommandButton* b) { return b && b->EffectivelyVisible() && b->EffectivelyEnabled(); };
  // Enter goes to the focused button first, then to the form's default button, and only without
  // either into a multi-line text box as a line break.
  if (key == Key::Enter) {
    Control* active = form.ActiveControl();
    if (auto* b = dynamic_cast<CommandButton*>(active); usable(b)) return b->FireClick();
    for (Control* c : form.Controls())
      if (auto* b = dynamic_cast<CommandButton*>(c); usable(b) && b->Default()) return b->FireClick();
    if (auto* t = dynamic_cast<TextBox*>(active); t && t->MultiLine() && !t->Locked() && t->EffectivelyEnabled())
      t->SetSelText("\r\n");
    return;
  }
  // Escape presses the usable cancel button; without one the key does nothing and is not refused.
  for (Control* c : form.Controls())
    if (auto* b = dynamic_cast<CommandButton*>(c); usable(b) && b->Cancel()) return b->FireClick();
}

void Actions::Close(Form& form) {
  CheckForm(form);
  form.UnloadWithMode(0);
}

void Actions::Resize(Form& form, int32_t width, int32_t height) {
  CheckForm(form);
  if (width < 0 || height < 0) Refuse("Form '" + form.Name() + "' cannot take a negative size");
  // Passes the current left and top back in, so that only the size changes.
  form.Move(form.Left(), form.Top(), width, height);
}

}  // namespace forms
