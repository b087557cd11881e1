/*
 * Builds the table of script actions that both the reading and the running of a script depend on.
 * CheckAction in the parser looks a word up with FindScriptVerb, refuses keys its entry does not
 * list and insists on those marked required. The driver uses the entry's target to tell whether an
 * action needs a form, answers a dialog or only moves the clock. The table is built on the first
 * call of ScriptVerbs and handed out as const, so pointers to its entries stay valid while the
 * program runs.
 */
#include "platform/forms/ScriptVocabulary.h"

namespace forms {
namespace {

// The key helpers return a fresh ScriptKey on each call, so every verb that takes the key shows
// the same wording and the same required flag. The second field is that flag; CheckAction enforces
// it before it reads any value.
ScriptKey FormKey() { return {"form", true, "the form's name, such as \"frmBasicTPI\""}; }
ScriptKey ControlKey() { return {"control", true, "the control's name on that form"}; }
// Offered to control, form and clock actions but not to dialog answers, which are used when their
// dialog appears rather than after a count of pumps.
ScriptKey AfterPumps() {
  return {"afterPumps", false,
          "run only after this many pumps since the previous action; an action with it also runs inside a "
          "running job (a Stop button)"};
}
// For dialog answers. The driver's DialogAnswer passes over an optional entry that does not fit
// the dialog at hand, whereas a required one that does not fit stops the run. Such an entry is
// also passed over when the script looks for its next form or clock action.
ScriptKey Optional() {
  return {"optional", false, "true: used if this dialog appears here, skipped if the script moves on without it"};
}
// For actions on a form. Here the driver stops at the action and looks at its form; RunModal steps
// past it when the form is not loaded or does not take actions. The difference from the dialog
// kind is that it is tried first, not passed over in advance.
ScriptKey OptionalOnForm() {
  return {"optional", false,
          "true: run only if its form takes actions when the script comes to it (a dialog that one run shows and "
          "another does not), skipped otherwise"};
}
// Goes with "text" only, a rule the required flag cannot express; CheckItemKeys in the parser
// enforces it, along with the lower bound of 1.
ScriptKey ItemOccurrence() {
  return {"occurrence", false,
          "with \"text\": which of the items of that text, counted from 1 from the top (two layers of one name)"};
}
// Listing the key is what makes CheckAction accept it on a wait; a key missing from the table is
// refused as unknown.
ScriptKey OptionalWait() { return {"optional", false, "accepted for a uniform script; a wait always runs"}; }
// The wording differs per dialog, so the caller supplies it. For file, browse and printer dialogs
// a missing answer means "ok", as the driver's Confirmed reads it, and hence the key is not marked
// required.
ScriptKey Answer(const char* meaning) { return {"answer", false, meaning}; }

// To add a verb, add its entry here and the code that carries it out. For a control or form verb
// that is a branch in the driver's RunAction, whose chain of comparisons has no final else, so a
// verb without a branch would be used up and do nothing. A dialog verb needs a caller of
// DialogAnswer that asks for it by name. Extra rules on its values belong in CheckAction, because
// this table can only say which keys exist and which are required.
std::vector<ScriptVerb> MakeVerbs() {
  // The entries are filled by position: name, target, summary, keys, example. Within a key the
  // order is name, required, meaning, so swapping the two texts would compile and give a key no
  // script could use. A key needed only in some cases stays marked false: "pick" needs "text" or
  // "index", and CheckItemKeys sees to that. The examples are raw strings, which lets the JSON
  // keep its quotes unescaped; an example must therefore not contain a closing parenthesis
  // followed directly by a double quote.
  return {
      {"set",
       ScriptTarget::Control,
       "Sets the whole text of a text box, an editable combo box or a rich-text box (one Change event).",
       {FormKey(),
        ControlKey(),
        {"value", false, "the new text (a number or true/false is written as text); default \"\""},
        AfterPumps(),
        OptionalOnForm()},
       R"({ "form": "frmBasicTPI", "do": "set", "control": "txtNbr1", "value": "10" })"},
      {"type",
       ScriptTarget::Control,
       "Types characters into a text box or an editable combo box one by one, as a user would (KeyPress, insertion "
       "and Change per character), so a box that refuses a key drops it; \"\\b\" is a backspace.",
       {FormKey(), ControlKey(), {"value", false, "the characters to type"}, AfterPumps(), OptionalOnForm()},
       R"({ "form": "frmBasicTPI", "do": "type", "control": "txtOutput", "value": "/data/out/tpi" })"},
      {"pick",
       ScriptTarget::Control,
       "Picks an item of a list box or combo box, as a click on it (ListIndex, Click). Give \"text\" or \"index\". "
       "A text no item has exactly also finds the one item that reads \"N]  \" followed by it (\"1]  classes\" for "
       "\"classes\"), so a script keeps its layer when another layer comes first. Two layers or tables of one name "
       "make two items of one text: give \"occurrence\" to say which (a text several items have is refused "
       "without it); `quarnel-host controls` shows each such item's occurrence and the data it stands for.",
       {FormKey(),
        ControlKey(),
        {"text", false, "the item's exact text, or its text after the \"N]  \" prefix"},
        ItemOccurrence(),
        {"index", false, "the item's position, counted from 0"},
        AfterPumps(),
        OptionalOnForm()},
       R"({ "form": "frmBasicTPI", "do": "pick", "control": "cbxNbrHoodType", "text": "Annulus" })"},
      {"check",
       ScriptTarget::Control,
       "Sets a check box (a click when its state changes), or with \"index\", \"text\" or \"texts\" the check of "
       "items of a check-box list (each a click on its box).",
       {FormKey(),
        ControlKey(),
        {"value", false, "true to check, false to clear; default true"},
        {"index", false, "check-box lists: the item, counted from 0"},
        {"text", false, "check-box lists: the item by its text, as \"pick\" finds it"},
        {"texts", false, "check-box lists: several items by their texts, a list, set one after the other"},
        ItemOccurrence(),
        AfterPumps(),
        OptionalOnForm()},
       R"({ "form": "frmBasicTPI", "do": "check", "control": "chkNull", "value": true })"},
      {"select",
       ScriptTarget::Control,
       "Selects or clears items of a multi-select list: one by \"index\" or \"text\", several by \"texts\". Items "
       "are found by their text as \"pick\" finds them, so a script keeps its layers when others are added above "
       "them.",
       {FormKey(),
        ControlKey(),
        {"index", false, "the item, counted from 0"},
        {"text", false, "the item by its text, as \"pick\" finds it"},
        {"texts", false, "several items by their texts, a list, selected one after the other"},
        ItemOccurrence(),
        {"value", false, "true selects, false clears; default true"},
        AfterPumps(),
        OptionalOnForm()},
       R"({ "form": "frmGridLayersBasic", "do": "select", "control": "lbxSingleBandLayers", "texts": ["sample_dem", "relief"] })"},
      {"option",
       ScriptTarget::Control,
       "Chooses an option button (the others of its group clear).",
       {FormKey(), ControlKey(), AfterPumps(), OptionalOnForm()},
       R"({ "form": "frmExample", "do": "option", "control": "optFirst" })"},
      {"tab",
       ScriptTarget::Control,
       "Selects a tab of a tab strip.",
       {FormKey(), ControlKey(), {"index", true, "the tab, counted from 1"}, AfterPumps(), OptionalOnForm()},
       R"({ "form": "frmExample", "do": "tab", "control": "tabPages", "index": 2 })"},
      {"press",
       ScriptTarget::Control,
       "Presses a command button (its Click). A disabled or hidden button cannot be pressed.",
       {FormKey(), ControlKey(), AfterPumps(), OptionalOnForm()},
       R"({ "form": "frmBasicTPI", "do": "press", "control": "cmdOK" })"},
      {"key",
       ScriptTarget::Form,
       "Presses Enter (the focused button, else the default button) or Escape (the cancel button) on a form.",
       {FormKey(), {"key", true, "\"Enter\" or \"Escape\""}, AfterPumps(), OptionalOnForm()},
       R"({ "form": "frmReportDialog", "do": "key", "key": "Enter" })"},
      {"close",
       ScriptTarget::Form,
       "Closes a form with its close box; no button handler runs.",
       {FormKey(), AfterPumps(), OptionalOnForm()},
       R"({ "form": "frmBasicTPI", "do": "close" })"},
      {"resize",
       ScriptTarget::Form,
       "Resizes a form, as a user dragging its border.",
       {FormKey(),
        {"width", true, "the outer width in twips (15 a pixel)"},
        {"height", true, "the outer height in twips"},
        AfterPumps(),
        OptionalOnForm()},
       R"({ "form": "frmReportDialog", "do": "resize", "width": 9000, "height": 7000 })"},
      {"assert",
       ScriptTarget::Form,
       "Checks a property of a control (or, without \"control\", of the form); the run stops when it differs. "
       "Control properties: Visible, Enabled, Left, Top, Width, Height, TabIndex, ToolTipText, Caption, Default, "
       "Cancel, Value, Text, TextRTF, Locked, ListIndex, ListCount, SelCount, SelectedItem, Interval, FileName "
       "(each where the control has it). Form properties: Caption, Visible, Enabled, Left, Top, Width, Height, "
       "ScaleWidth, ScaleHeight.",
       {FormKey(),
        {"control", false, "the control; omit to read the form"},
        {"property", true, "the property's name"},
        {"equals", true,
         "the expected value (true and false match 1 and 0; a number matches its text, 5 matches \"5\")"},
        AfterPumps(),
        OptionalOnForm()},
       R"({ "form": "frmSlope3", "do": "assert", "control": "cmdOK", "property": "Enabled", "equals": true })"},
      {"msgbox",
       ScriptTarget::Dialog,
       "Answers the next message box: the host's, or one of the library's own message-box forms (frmMsgBox, "
       "frmDocsListBox), where it presses the shown button whose caption is the answer.",
       {Answer("\"OK\", \"Cancel\", \"Yes\" or \"No\"; the box must offer it (on the library's forms: a shown button "
               "of that caption)"),
        {"expect", false, "a piece of the box's title or prompt; the run stops when it is missing"},
        Optional()},
       R"({ "do": "msgbox", "answer": "Yes", "expect": "already exists", "optional": true })"},
      {"browse",
       ScriptTarget::Dialog,
       "Answers the next browse (catalog) dialog.",
       {Answer("\"ok\" (default) or \"cancel\""),
        {"location", false, "save: the folder or workspace chosen"},
        {"name", false, "save: the name typed; open: the item inside \"location\""},
        {"paths", false, "open: the items chosen, a list"},
        {"path", false, "open: one item chosen"},
        {"category", false, "the catalog category to report instead of the one the path has"},
        Optional()},
       R"({ "do": "browse", "answer": "ok", "location": "/data/out", "name": "tpi" })"},
      {"file",
       ScriptTarget::Dialog,
       "Answers the next file open or save dialog.",
       {Answer("\"ok\" (default) or \"cancel\""), {"path", false, "the file chosen (needed for ok)"}, Optional()},
       R"({ "do": "file", "answer": "ok", "path": "/data/r/Centroids.csv" })"},
      {"printer",
       ScriptTarget::Dialog,
       "Answers the next printer dialog; printing goes to a PDF file.",
       {Answer("\"ok\" (default) or \"cancel\""), {"output", false, "the PDF file to print to"}, Optional()},
       R"({ "do": "printer", "answer": "ok", "output": "/tmp/report.pdf" })"},
      {"wait",
       ScriptTarget::Clock,
       "Moves the script's clock on (the fake clock) or sleeps (the real clock), then pumps: due timers fire.",
       {{"ms", true, "milliseconds, not negative"}, AfterPumps(), OptionalWait()},
       R"({ "do": "wait", "ms": 1500 })"},
  };
}

}  // namespace

// Returns the one shared table by reference. A caller that copied it would lose nothing but time,
// yet pointers from FindScriptVerb refer to this table and not to a copy.
const std::vector<ScriptVerb>& ScriptVerbs() {
  // A function-local static is initialised once, on first use, and C++ makes that safe when
  // several threads arrive together. It also lets code that runs during static initialisation use
  // the table.
  static const std::vector<ScriptVerb> verbs = MakeVerbs();
  return verbs;
}

// A plain walk through the table, as there are fewer than twenty verbs. The match is exact and
// case-sensitive, so "Press" is unknown, and CheckAction then offers "press" or another near word
// if NearestNames finds one.
const ScriptVerb* FindScriptVerb(const std::string& name) {
  for (const auto& verb : ScriptVerbs())
    if (verb.name == name) return &verb;
  // Callers must test for null. CheckAction reports the unknown word, and TargetOf in the driver
  // falls back to a control action.
  return nullptr;
}

}  // namespace forms
