/*
 * Reads named properties of live controls and forms as JSON values and compares them with what a
 * script expects. For an "assert" action the driver calls one of the two readers and passes the
 * result to PropertyMatches. A name the readers do not know ends in a DriverError, which the
 * driver turns into the failure of that action. The comparison is loose between booleans, numbers
 * and texts that read as numbers, and exact otherwise.
 */
#include "platform/forms/ScriptProperties.h"

#include <optional>

#include "platform/forms/Buttons.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Driver.h"
#include "platform/forms/Form.h"
#include "platform/forms/Lists.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TabStrip.h"
#include "platform/forms/TextControls.h"
#include "platform/forms/Timer.h"
#include "platform/os/Locale.h"

namespace forms {

using json = nlohmann::json;

// Tries the properties common to all controls first, then those of the control's actual type.
// Names are compared exactly, so "caption" does not find "Caption". A new readable property should
// also be named in the summary of "assert" in the vocabulary.
nlohmann::json ReadControlProperty(Control& c, const std::string& p) {
  if (p == "Visible") return c.Visible();
  if (p == "Enabled") return c.Enabled();
  if (p == "Left") return c.Left();
  if (p == "Top") return c.Top();
  if (p == "Width") return c.Width();
  if (p == "Height") return c.Height();
  if (p == "TabIndex") return c.TabIndex();
  if (p == "ToolTipText") return c.ToolTipText();
  // When the cast succeeds but the name is none of these, control falls through the remaining
  // casts to the throw at the end, which is what makes "Value" on a command button an error.
  if (auto* b = dynamic_cast<CommandButton*>(&c)) {
    if (p == "Caption") return b->Caption();
    if (p == "Default") return b->Default();
    if (p == "Cancel") return b->Cancel();
  }
  if (auto* l = dynamic_cast<Label*>(&c); l && p == "Caption") return l->Caption();
  if (auto* f = dynamic_cast<Frame*>(&c); f && p == "Caption") return f->Caption();
  if (auto* k = dynamic_cast<CheckBox*>(&c)) {
    if (p == "Caption") return k->Caption();
    if (p == "Value") return k->Value();
  }
  if (auto* o = dynamic_cast<OptionButton*>(&c)) {
    if (p == "Caption") return o->Caption();
    if (p == "Value") return o->Value();
  }
  if (auto* t = dynamic_cast<TextBox*>(&c)) {
    if (p == "Text") return t->Text();
    if (p == "Locked") return t->Locked();
  }
  if (auto* r = dynamic_cast<RichTextBox*>(&c)) {
    if (p == "Text") return r->Text();
    if (p == "TextRTF") return r->TextRTF();
    if (p == "Locked") return r->Locked();
  }
  if (auto* l = dynamic_cast<ListBox*>(&c)) {
    if (p == "Text") return l->Text();
    if (p == "ListIndex") return l->ListIndex();
    if (p == "ListCount") return l->ListCount();
    if (p == "SelCount") return l->SelCount();
  }
  if (auto* cb = dynamic_cast<ComboBox*>(&c)) {
    if (p == "Text") return cb->Text();
    if (p == "ListIndex") return cb->ListIndex();
    if (p == "ListCount") return cb->ListCount();
    if (p == "Locked") return cb->Locked();
  }
  if (auto* ts = dynamic_cast<TabStrip*>(&c); ts && p == "SelectedItem") return ts->SelectedItem();
  if (auto* tm = dynamic_cast<Timer*>(&c); tm && p == "Interval") return tm->Interval();
  if (auto* cd = dynamic_cast<CommonDialog*>(&c); cd && p == "FileName") return cd->FileName();
  throw DriverError("Control '" + c.Name() + "' has no property '" + p + "' a script can read");
}

nlohmann::json ReadFormProperty(Form& f, const std::string& p) {
  if (p == "Caption") return f.Caption();
  if (p == "Visible") return f.Visible();
  if (p == "Enabled") return f.Enabled();
  if (p == "Left") return f.Left();
  if (p == "Top") return f.Top();
  if (p == "Width") return f.Width();
  if (p == "Height") return f.Height();
  if (p == "ScaleWidth") return f.ScaleWidth();
  if (p == "ScaleHeight") return f.ScaleHeight();
  throw DriverError("Form '" + f.Name() + "' has no property '" + p + "' a script can read");
}

namespace {

// A number, or a text that reads as one ("10", " 0.5"); nullopt otherwise.
std::optional<double> NumberOf(const nlohmann::json& v) {
  if (v.is_number()) return v.get<double>();
  // The text goes through the os number parser, so what counts as a number here is decided there.
  if (v.is_string()) return os::ParseNumber(v.get<std::string>());
  return std::nullopt;
}

}  // namespace

bool PropertyMatches(const nlohmann::json& actual, const nlohmann::json& expected) {
  // A boolean has to be handled before the numeric comparison, because NumberOf gives nothing for
  // it and plain JSON equality holds true and 1 to be different. Any number other than zero counts
  // as true, so 2 matches true as well.
  if (actual.is_boolean() && expected.is_number()) return actual.get<bool>() == (expected.get<double>() != 0);
  if (actual.is_number() && expected.is_boolean()) return (actual.get<double>() != 0) == expected.get<bool>();
  // A text box's number against a number, a list index against "2": the
  // numbers are compared, as written they may differ ("0.50" and 0.5).
  if (actual.is_number() || expected.is_number()) {
    // One side must be a real JSON number to get here. Two texts, such as "5" and "5.0", are
    // compared as texts below and differ.
    const auto a = NumberOf(actual), e = NumberOf(expected);
    // If one side does not read as a number, as with 5 against "abc", the plain comparison below
    // finds two different types and the answer is false.
    if (a && e) return *a == *e;
  }
  return actual == expected;
}

}  // namespace forms
