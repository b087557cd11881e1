// The scripted driver where a script meets what a command shows besides
// its parameter dialogs: the library's own message boxes, actions that one
// run needs and another does not, numbered layer lists, numbers in
// asserts, and a mismatch that a command catches and reports.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/ScriptedDriver.h"
#include "platform/os/Clock.h"
#include "tests/platform/forms/TestForms.h"

namespace {

using formstest::frmStep1;
using formstest::frmStep2;

// A message box of the library's kind: a form of its own with the message
// in a text box, OK and Cancel shown, No hidden; as a check list, OK is
// enabled while an entry is checked.
class frmOwnBox : public forms::Form {
 public:
  forms::TextBox txtMessage{this, "txtMessage"};
  forms::ListBox lbxList{this, "lbxList"};
  forms::CommandButton cmdYes{this, "cmdYes"};
  forms::CommandButton cmdNo{this, "cmdNo"};
  forms::CommandButton cmdCancel{this, "cmdCancel"};
  int answer = -1;
  std::vector<std::string> checked;

  explicit frmOwnBox(bool checkList) : Form("frmOwnBox") {
    Design().Caption = " Incompatible Data:";
    txtMessage.Design().Text = "POTENTIAL PROBLEM: Files contain different variable names...";
    txtMessage.Design().MultiLine = true;
    cmdYes.Design().Caption = "OK";
    cmdNo.Design().Caption = "No";
    cmdNo.Design().Visible = false;
    cmdCancel.Design().Caption = "Cancel";
    lbxList.Design().Visible = checkList;
    if (checkList) {
      lbxList.Design().Style = 1;
      for (const char* s : {"Manual.pdf", "Guide.pdf"}) lbxList.Design().items.push_back({s});
      cmdYes.Design().Enabled = false;
      SetDisabledReason(cmdYes, "no entry is checked");
      lbxList.Click = [this] { cmdYes.SetEnabled(lbxList.SelCount() > 0); };
    }
    cmdYes.Click = [this] {
      answer = 1;
      for (int i = 0; i < lbxList.ListCount(); ++i)
        if (lbxList.Selected(i)) checked.push_back(lbxList.List(i));
      forms::Unload(*this);
    };
    cmdNo.Click = [this] { Answer(2); };
    cmdCancel.Click = [this] { Answer(0); };
    SetMessageControl(&txtMessage);
  }

 private:
  void Answer(int a) {
    answer = a;
    forms::Unload(*this);
  }
};

// The dialog that asks: cmdAsk shows the box, cmdClose ends.
class frmAsk : public forms::Form {
 public:
  forms::CommandButton cmdAsk{this, "cmdAsk"};
  forms::CommandButton cmdClose{this, "cmdClose"};
  forms::ListBox lbxLayers{this, "lbxLayers"};
  frmOwnBox box;
  int pickedAtClose = -2;

  explicit frmAsk(bool checkList) : Form("frmAsk"), box(checkList) {
    for (const char* s : {"1]  dem", "2]  dem_fill", "3]  slope", "4]  slope"}) lbxLayers.Design().items.push_back({s});
    cmdAsk.Click = [this] { box.Show(forms::vbModal); };
    cmdClose.Click = [this] {
      pickedAtClose = lbxLayers.ListIndex();
      forms::Unload(*this);
    };
  }
};

class ScriptAnswers : public ::testing::Test {
 protected:
  std::shared_ptr<forms::ScriptDriver> Load(const std::string& actions) {
    log.clear();
    auto d = forms::ScriptDriver::FromText(R"({ "actions": [)" + actions + "] }");
    d->SetLog([this](const std::string& s) { log += s + "\n"; });
    forms::SetDriver(d);
    return d;
  }
  // Runs frmAsk under the script; the driver error's text, or "".
  std::string RunAsk(frmAsk& ask) {
    try {
      ask.Show(forms::vbModal);
    } catch (const forms::DriverError& e) {
      forms::ScriptDriver::CloseOpenForms();
      return e.what();
    }
    return "";
  }
  void TearDown() override {
    forms::SetDriver(nullptr);
    os::SetClock(nullptr);
  }
  std::string log;
};

const std::string kAsk = R"({ "form": "frmAsk", "do": "press", "control": "cmdAsk" })";
const std::string kClose = R"({ "form": "frmAsk", "do": "press", "control": "cmdClose" })";

// msgbox answers the library's own boxes by their buttons' captions; the
// box's caption and message are printed as a host message box's are.
TEST_F(ScriptAnswers, MsgboxPressesTheButtonOfTheLibrarysOwnBoxes) {
  struct Case {
    const char* what;
    bool checkList;
    std::string actions;
    int answer;
    const char* failure;  // a piece of the driver error, "" for none
    std::vector<std::string> checked;
  } cases[] = {
      {"OK", false, kAsk + R"(, { "do": "msgbox", "answer": "OK" }, )" + kClose, 1, "", {}},
      {"Cancel, with what it expects",
       false,
       kAsk + R"(, { "do": "msgbox", "answer": "cancel", "expect": "variable names" }, )" + kClose,
       0,
       "",
       {}},
      {"a button the box does not show",
       false,
       kAsk + R"(, { "do": "msgbox", "answer": "No" })",
       -1,
       R"(offers no No button (it shows OK, Cancel))",
       {}},
      {"a box without the expected text",
       false,
       kAsk + R"(, { "do": "msgbox", "answer": "OK", "expect": "ERROR" })",
       -1,
       R"(does not contain "ERROR")",
       {}},
      {"an optional answer for another box is passed over",
       false,
       kAsk + R"(, { "do": "msgbox", "answer": "Cancel", "expect": "ERROR", "optional": true },
                   { "do": "msgbox", "answer": "OK" }, )" +
           kClose,
       1,
       "",
       {}},
      {"its buttons can still be pressed",
       false,
       kAsk + R"(, { "form": "frmOwnBox", "do": "press", "control": "cmdCancel" }, )" + kClose,
       0,
       "",
       {}},
      {"another action where the box waits",
       false,
       kAsk + ", " + kClose,
       -1,
       R"(the message box frmOwnBox "[ Incompatible Data:]: POTENTIAL PROBLEM: Files contain different variable )"
       R"(names..." appeared but the action is "press"; answer it with msgbox)",
       {}},
      {"the script ends at the box", false, kAsk, -1, "appeared after the script ended", {}},
      {"check list: entries checked, then OK",
       true,
       kAsk + R"(, { "form": "frmOwnBox", "do": "check", "control": "lbxList", "index": 1, "value": true },
                   { "do": "msgbox", "answer": "OK" }, )" +
           kClose,
       1,
       "",
       {"Guide.pdf"}},
      {"check list: an entry checked by its text",
       true,
       kAsk + R"(, { "form": "frmOwnBox", "do": "check", "control": "lbxList", "text": "Manual.pdf" },
                   { "do": "msgbox", "answer": "OK" }, )" +
           kClose,
       1,
       "",
       {"Manual.pdf"}},
      {"check list: OK with nothing checked",
       true,
       kAsk + R"(, { "do": "msgbox", "answer": "OK" })",
       -1,
       "disabled: no entry is checked",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = Load(c.actions);
    frmAsk ask(c.checkList);
    const std::string failure = RunAsk(ask);
    if (*c.failure) {
      EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
      continue;
    }
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(d->Finished());
    EXPECT_EQ(ask.box.answer, c.answer);
    EXPECT_EQ(ask.box.checked, c.checked);
    EXPECT_NE(log.find("Message box [ Incompatible Data:]: POTENTIAL PROBLEM:"), std::string::npos) << log;
  }
}

// "optional" on a form action: it runs when its form takes actions as the
// script comes to it and is skipped otherwise, so one script serves a run
// that shows a dialog again and one that does not.
TEST_F(ScriptAnswers, OptionalFormActionsRunWhenTheirFormIsThereAndAreSkippedOtherwise) {
  const std::string next = R"({ "form": "frmStep1", "do": "press", "control": "cmdNext" })";
  const std::string back = R"({ "form": "frmStep2", "do": "press", "control": "cmdBack", "optional": true })";
  const std::string cancel1 = R"({ "form": "frmStep1", "do": "press", "control": "cmdCancel" })";
  struct Case {
    const char* what;
    std::string actions;
    int result;
    int activations;
  } cases[] = {
      {"skipped: its form is not open yet", back + ", " + next + R"(,
         { "form": "frmStep2", "do": "press", "control": "cmdCancel" })",
       0, 1},
      {"run: its form is the one waiting", next + ", " + back + ", " + cancel1, 0, 2},
      {"an optional assert is skipped with its form", next + R"(,
         { "form": "frmStep1", "do": "assert", "control": "txtName", "property": "Text", "equals": "x",
           "optional": true },
         { "form": "frmStep2", "do": "press", "control": "cmdCancel" })",
       0, 1},
      {"left over at the end", next + R"(, { "form": "frmStep2", "do": "press", "control": "cmdCancel" }, )" + back, 0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = Load(c.actions);
    frmStep1 s1;
    frmStep2 s2;
    EXPECT_EQ(formstest::RunWizard(s1, s2), c.result);
    EXPECT_TRUE(d->Finished());
    EXPECT_EQ(d->Failure(), "");
    EXPECT_EQ(s1.activations, c.activations);
    forms::ScriptDriver::CloseOpenForms();
  }
}

// A numbered list's item by the text after its "N]  ", and numbers that
// an assert compares whether written as numbers or as text.
TEST_F(ScriptAnswers, PicksByTheTextAfterTheNumberAndAssertsCompareNumbersWithTheirText) {
  struct Case {
    std::string action;
    const char* failure;
    int index;
  } cases[] = {
      {R"({ "form": "frmAsk", "do": "pick", "control": "lbxLayers", "text": "dem" })", "", 0},
      {R"({ "form": "frmAsk", "do": "pick", "control": "lbxLayers", "text": "2]  dem_fill" })", "", 1},
      {R"({ "form": "frmAsk", "do": "pick", "control": "lbxLayers", "text": "slope" })",
       "has 2 items 'slope' after their numbers ('3]  slope' and '4]  slope', at 2 and 3); give \"occurrence\"", -1},
      {R"({ "form": "frmAsk", "do": "pick", "control": "lbxLayers", "text": "slope", "occurrence": 2 })", "", 3},
      {R"({ "form": "frmAsk", "do": "pick", "control": "lbxLayers", "text": "dem", "occurrence": 1 })", "", 0},
      {R"({ "form": "frmAsk", "do": "pick", "control": "lbxLayers", "text": "slope", "occurrence": 3 })",
       "has 2 items 'slope' after their numbers, not 3", -1},
      {R"({ "form": "frmAsk", "do": "pick", "control": "lbxLayers", "text": "fill" })", "has no item 'fill'", -1},
      {R"({ "form": "frmAsk", "do": "pick", "control": "lbxLayers", "index": 2 },
          { "form": "frmAsk", "do": "assert", "control": "lbxLayers", "property": "ListIndex", "equals": "2" },
          { "form": "frmAsk", "do": "assert", "control": "lbxLayers", "property": "ListCount", "equals": 4.0 })",
       "", 2},
      {R"({ "form": "frmAsk", "do": "assert", "control": "lbxLayers", "property": "ListIndex", "equals": "0" })",
       "assert failed: ListIndex is -1, expected \"0\"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    Load(c.action + ", " + kClose);
    frmAsk ask(false);
    const std::string failure = RunAsk(ask);
    if (*c.failure) {
      EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    } else {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(ask.pickedAtClose, c.index);
    }
  }
  // A text box's text against a number.
  Load(R"({ "form": "frmEvents", "do": "assert", "control": "txtNbr", "property": "Text", "equals": 5 },
          { "form": "frmEvents", "do": "set", "control": "txtNbr", "value": "0.50" },
          { "form": "frmEvents", "do": "assert", "control": "txtNbr", "property": "Text", "equals": 0.5 },
          { "form": "frmEvents", "do": "press", "control": "cmdCancel" })");
  formstest::frmEvents events;
  EXPECT_NO_THROW(events.Show(forms::vbModal));
}

// Items of multi-select and check-box lists by their texts, one or several,
// wherever they are in the list; two items of one text only with an
// occurrence.
TEST_F(ScriptAnswers, MultiSelectAndCheckListsTakeItemsByTheirTexts) {
  struct Case {
    std::string actions;
    std::vector<int> selected;  // of lstMulti
    std::vector<int> checked;   // of lstChecks
    const char* failure;
  } cases[] = {
      {R"({ "form": "frmEvents", "do": "select", "control": "lstMulti", "texts": ["tpi", "slope"] },
          { "form": "frmEvents", "do": "check", "control": "lstChecks", "text": "slope" })",
       {1, 2},
       {1},
       ""},
      {R"({ "form": "frmEvents", "do": "check", "control": "lstChecks", "texts": ["tpi", "slope"] },
          { "form": "frmEvents", "do": "check", "control": "lstChecks", "text": "tpi", "value": false },
          { "form": "frmEvents", "do": "select", "control": "lstMulti", "text": "slope" })",
       {1},
       {1},
       ""},
      // The list has a second "dem" at its end.
      {R"({ "form": "frmEvents", "do": "select", "control": "lstMulti", "text": "dem", "occurrence": 2 })",
       {3},
       {},
       ""},
      {R"({ "form": "frmEvents", "do": "select", "control": "lstMulti", "texts": ["slope", "dem"] })",
       {1},
       {},
       "List 'frmEvents.lstMulti' has 2 items 'dem' ('dem' and 'dem', at 0 and 3); give \"occurrence\""},
      {R"({ "form": "frmEvents", "do": "select", "control": "lstMulti", "text": "dtm" })",
       {},
       {},
       "has no item 'dtm'; its items are 'dem', 'slope', 'tpi' and 'dem'"},
      {R"({ "form": "frmEvents", "do": "select", "control": "lstChecks", "text": "dem" })",
       {},
       {},
       "is not a multi-select list"},
      {R"({ "form": "frmEvents", "do": "check", "control": "lstMulti", "texts": ["dem"] })",
       {},
       {},
       "is not a check-box list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actions);
    Load(c.actions + R"(, { "form": "frmEvents", "do": "press", "control": "cmdOK" })");
    formstest::frmEvents form;
    form.lstMulti.Design().items.push_back({"dem"});
    std::string failure;
    try {
      form.Show(forms::vbModal);
    } catch (const forms::DriverError& e) {
      failure = e.what();
    }
    if (*c.failure) {
      EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    } else {
      EXPECT_EQ(failure, "");
      std::vector<int> selected, checked;
      for (int i = 0; i < form.lstMulti.ListCount(); ++i)
        if (form.lstMulti.Selected(i)) selected.push_back(i);
      for (int i = 0; i < form.lstChecks.ListCount(); ++i)
        if (form.lstChecks.Selected(i)) checked.push_back(i);
      EXPECT_EQ(selected, c.selected);
      EXPECT_EQ(checked, c.checked);
    }
    forms::ScriptDriver::CloseOpenForms();
  }
}

// A command that catches the script's failure and reports it, then goes
// on to show more, does not get the script run on; the report of that
// failure is not printed, so the host program says it once.
TEST_F(ScriptAnswers, AFailureCaughtAndReportedByTheCommandIsSaidOnceAndEndsTheScript) {
  auto d = Load(R"({ "form": "frmAsk", "do": "press", "control": "cmdAsk" },
                   { "form": "frmAsk", "do": "press", "control": "cmdClose" },
                   { "form": "frmAsk", "do": "press", "control": "cmdClose" })");
  frmAsk ask(false);
  ask.cmdAsk.Click = [&ask] {
    try {
      ask.box.Show(forms::vbModal);
    } catch (const forms::DriverError& e) {
      forms::CurrentDriver().ShowErrorReport(std::string("Call stack\n") + e.what(), true);
      forms::MsgBox("After the error");
      forms::CurrentDriver().ShowErrorReport("A report of something else", true);
    }
  };
  const std::string failure = RunAsk(ask);
  EXPECT_EQ(failure, d->Failure());
  EXPECT_NE(failure.find("Script action 2"), std::string::npos) << failure;
  EXPECT_EQ(log.find("Error report:\nCall stack"), std::string::npos) << log;
  EXPECT_EQ(log.find("After the error"), std::string::npos) << log;
  EXPECT_NE(log.find("A report of something else"), std::string::npos) << log;
}

}  // namespace
