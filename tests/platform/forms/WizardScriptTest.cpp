/*
 * Plays scripts of user actions, written as JSON, against test forms and checks what the forms,
 * the driver and the log show afterwards. The fixture parses a script and installs the resulting
 * driver; showing a modal form then takes actions from it until the form closes or an action
 * fails. A failure leaves the show call as a DriverError that carries the index and text of the
 * action. The driver therefore has to be installed before the form is shown, and forms left open
 * by a failure have to be closed before the next script. Some tests skip the forms and question
 * the parser or the driver directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/forms/ScriptedDriver.h"
#include "platform/forms/TestDriver.h"
#include "platform/os/Clock.h"
#include "platform/os/Files.h"
#include "platform/os/Locale.h"
#include "platform/os/ShellOpen.h"
#include "tests/platform/forms/TestForms.h"

namespace {

using formstest::frmStep1;
using formstest::frmStep2;

// Shared by the tests below: installs a driver from script text, collects its log, and takes
// driver and clock down again. The driver's log callback points back into this object, so the
// driver must not log after the fixture is gone.
class Scripted : public ::testing::Test {
 protected:
  // A script that FromText refuses throws before SetDriver, so the driver installed earlier stays
  // in place. The returned pointer lets a test question the driver after the run. Tests that load
  // in a loop replace the driver but keep adding to the same log.
  std::shared_ptr<forms::ScriptDriver> Load(const std::string& text) {
    auto d = forms::ScriptDriver::FromText(text);
    d->SetLog([this](const std::string& s) { log += s + "\n"; });
    forms::SetDriver(d);
    return d;
  }
  // Driver and clock are set through free functions, not held by the fixture, so they would
  // outlast the test. The clock needs its own reset because a script can ask for a fake one.
  void TearDown() override {
    forms::SetDriver(nullptr);
    os::SetClock(nullptr);
  }
  std::string log;
};

// Next leads to step 2, Back returns to step 1, and Enter there must do the same as Next, because
// the following action addresses step 2. The asserts inside the script prove that the typed text
// and the check mark survive the round trip. A checked box reads back as 1 in Value, while Enabled
// is compared with true.
TEST_F(Scripted, TwoStepWizardNextBackKeepsStateCancelEnds) {
  auto d = Load(R"({ "actions": [
    { "form": "frmStep1", "do": "type",  "control": "txtName", "value": "dem" },
    { "form": "frmStep1", "do": "press", "control": "cmdNext" },
    { "form": "frmStep2", "do": "check", "control": "chkOpen", "value": true },
    { "form": "frmStep2", "do": "press", "control": "cmdBack" },
    { "form": "frmStep1", "do": "assert", "control": "txtName", "property": "Text", "equals": "dem" },
    { "form": "frmStep1", "do": "key", "key": "Enter" },
    { "form": "frmStep2", "do": "assert", "control": "chkOpen", "property": "Value", "equals": 1 },
    { "form": "frmStep2", "do": "assert", "control": "cmdFinish", "property": "Enabled", "equals": true },
    { "form": "frmStep2", "do": "press", "control": "cmdCancel" } ] })");
  frmStep1 s1;
  frmStep2 s2;
  EXPECT_EQ(formstest::RunWizard(s1, s2), 0);
  EXPECT_TRUE(d->Finished());
  // One activation for the first showing and one for the return through Back.
  EXPECT_EQ(s1.activations, 2);
  EXPECT_TRUE(s1.IsLoaded());  // step 1 was only hidden
  EXPECT_FALSE(s2.IsLoaded());
  // Cancel on step 2 leaves step 1 loaded, so the test unloads it before the local object goes out
  // of scope.
  forms::Unload(s1);
}

// Answering No leaves step 2 open, which is why Finish can be pressed a second time. The first
// answer also checks the prompt through "expect"; the second has none and takes the box as it
// comes.
TEST_F(Scripted, NestedMessageBoxAndFakeClock) {
  auto d = Load(R"({ "clock": "fake", "start": "2024-05-01T09:00:00", "actions": [
    { "form": "frmStep1", "do": "press", "control": "cmdNext" },
    { "form": "frmStep2", "do": "check", "control": "chkOpen", "value": true },
    { "form": "frmStep2", "do": "press", "control": "cmdFinish" },
    { "do": "msgbox", "answer": "No", "expect": "Create" },
    { "do": "wait", "ms": 1500 },
    { "form": "frmStep2", "do": "press", "control": "cmdFinish" },
    { "do": "msgbox", "answer": "Yes" } ] })");
  frmStep1 s1;
  frmStep2 s2;
  // Finishing with Yes returns 3, where the cancelled run above returned 0.
  EXPECT_EQ(formstest::RunWizard(s1, s2), 3);
  EXPECT_TRUE(d->Finished());
  // The scripted wait moves the fake clock: 09:00:00 plus 1500 ms is 09:00:01.5, and the text
  // drops the half second.
  EXPECT_EQ(os::LongTime(os::Now()), "9:00:01 AM");
  EXPECT_NE(log.find("Message box [Wizard]: Create the output?"), std::string::npos);
  forms::ScriptDriver::CloseOpenForms();
}

// Every fault ends the run with a driver error naming the action (counted
// from 1 and quoted) and the way out; the open forms are then closed
// through their close box.
TEST_F(Scripted, DriverErrorsNameTheActionAndTheWayOut) {
  // The index counts from 0 while the message counts from 1, so index 1 goes with "Script action
  // 2". When the script runs out, the index equals the number of actions: 1 after a single action.
  // The place must open the error text; the message may stand anywhere in it.
  struct Case {
    const char* what;
    const char* actions;
    int index;
    const char* place;
    const char* message;
  } cases[] = {
      {"unknown control, with the nearest names", R"([{ "form": "frmStep1", "do": "press", "control": "cmdNxt" }])", 0,
       R"(Script action 1 {"form":"frmStep1","do":"press","control":"cmdNxt"}: )",
       "has no control 'cmdNxt'; the nearest names are 'cmdNext', 'cmdCancel' and 'txtName'"},
      {"disabled button, with the rule that keeps it disabled",
       R"([{ "form": "frmStep1", "do": "press", "control": "cmdNext" },
           { "form": "frmStep2", "do": "press", "control": "cmdFinish" }])",
       1, "Script action 2 {", "Control 'frmStep2.cmdFinish' is disabled: chkOpen is not checked"},
      {"invisible control",
       R"([{ "form": "frmStep1", "do": "set", "control": "txtName", "value": "x" },
           { "form": "frmStep1", "do": "press", "control": "cmdHiddenByTest" }])",
       1, "Script action 2 {", "has no control"},
      {"script ends with a modal form open",
       R"([{ "form": "frmStep1", "do": "set", "control": "txtName", "value": "a" }])", 1,
       "After the last script action (1): ", "ended while the modal form 'frmStep1' is open"},
      {"action for a form that is not open", R"([{ "form": "frmStep2", "do": "press", "control": "cmdBack" }])", 0,
       "Script action 1 {", "its form 'frmStep2' is not ready; the modal form 'frmStep1' waits for input"},
      {"message box answer while no dialog is open", R"([{ "do": "msgbox", "answer": "OK" }])", 0,
       R"(Script action 1 {"do":"msgbox","answer":"OK"}: )", "none is open"},
      {"a message box where a press was scripted",
       R"([{ "form": "frmStep1", "do": "press", "control": "cmdNext" },
           { "form": "frmStep2", "do": "check", "control": "chkOpen", "value": true },
           { "form": "frmStep2", "do": "press", "control": "cmdFinish" },
           { "form": "frmStep2", "do": "press", "control": "cmdCancel" }])",
       3, "Script action 4 {", "a message box \"Create the output?\" appeared but the action is \"press\""},
      {"answer the box does not offer",
       R"([{ "form": "frmStep1", "do": "press", "control": "cmdNext" },
           { "form": "frmStep2", "do": "check", "control": "chkOpen", "value": true },
           { "form": "frmStep2", "do": "press", "control": "cmdFinish" },
           { "do": "msgbox", "answer": "Cancel" }])",
       3, "Script action 4 {", "offers no Cancel"},
      {"failed assert",
       R"([{ "form": "frmStep1", "do": "assert", "control": "txtName", "property": "Text", "equals": "x" }])", 0,
       "Script action 1 {", "assert failed: Text is \"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases hold just the action list, so the enclosing object is added here.
    auto d = Load(std::string(R"({ "actions": )") + c.actions + "}");
    frmStep1 s1;
    frmStep2 s2;
    try {
      // The wizard must not return: the error has to pass through the modal loops of both forms
      // and come out of this call.
      formstest::RunWizard(s1, s2);
      ADD_FAILURE() << "no driver error";
    } catch (const forms::DriverError& e) {
      EXPECT_EQ(e.actionIndex, c.index) << e.what();
      // Searching backwards from position 0 can match only at the start, so this is a "begins
      // with" test.
      EXPECT_EQ(std::string(e.what()).rfind(c.place, 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // The driver keeps the same text that it threw, for callers that ask it afterwards instead
      // of catching.
      EXPECT_EQ(d->Failure(), e.what());
    }
    // The error leaves forms loaded. They are closed while s1 and s2 still exist, and the empty
    // list shows that the next case starts without leftovers.
    forms::ScriptDriver::CloseOpenForms();
    EXPECT_TRUE(forms::LoadedForms().empty());
  }
}

// A pick that misses says what the list holds, every item of a long list.
TEST_F(Scripted, MissedPicksListTheItems) {
  std::string fifteen;
  // Gives "'layer1', 'layer2', ... 'layer14' and 'layer15'": no separator before the first name, "
  // and " before the last, a comma elsewhere.
  for (int i = 1; i <= 15; ++i)
    fifteen += std::string(i == 1 ? "" : i == 15 ? " and " : ", ") + "'layer" + std::to_string(i) + "'";
  struct Case {
    const char* action;
    std::string message;
  } cases[] = {
      {R"({ "form": "frmEvents", "do": "pick", "control": "cbxList", "text": "dtm" })",
       "List 'frmEvents.cbxList' has no item 'dtm'; its items are 'dem', 'slope' and 'tpi'"},
      {R"({ "form": "frmEvents", "do": "pick", "control": "lstLayers", "index": 7 })",
       "List 'frmEvents.lstLayers' has no item 7; its items count from 0 to 2"},
      {R"({ "form": "frmEvents", "do": "pick", "control": "cbxEdit", "text": "layer16" })",
       "List 'frmEvents.cbxEdit' has no item 'layer16'; its items are " + fifteen},
  };
  for (const Case& c : cases) {
    Load(std::string(R"({ "actions": [)") + c.action + "] }");
    formstest::frmEvents form;
    // The list is refilled before the form is shown, with the same fifteen names that the expected
    // message spells out. The first two cases use other lists and are not affected.
    form.cbxEdit.Design().items.clear();
    for (int i = 1; i <= 15; ++i) form.cbxEdit.Design().items.push_back({"layer" + std::to_string(i)});
    try {
      // The pick runs inside this modal call, so its error arrives here.
      form.Show(1);
      ADD_FAILURE() << c.action;
    } catch (const forms::DriverError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    forms::ScriptDriver::CloseOpenForms();
  }
}

// These scripts fail while being read: no form is shown and no driver is installed. Close
// misspellings are answered with a suggestion, and faults inside an action quote that action.
TEST_F(Scripted, MalformedScriptsAreRefusedUpFront) {
  struct Case {
    const char* text;
    // It is -1 for faults of the script as a whole, such as bad JSON, a missing "actions" or an
    // unknown top-level key. Otherwise it is the action's position from 0. JSON faults give line
    // and column instead, and the column is the last character read: in the three-line example the
    // unexpected "ms" fills columns 20 to 23, and 23 is reported.
    int index;
    const char* message;
  } cases[] = {
      {"not json", -1, "not valid JSON: line 1, column 2:"},
      {"{\n  \"actions\": [\n    { \"do\": \"wait\" \"ms\": 1 }\n  ]\n}", -1,
       "not valid JSON: line 3, column 23: syntax error"},
      {R"({"actions": [{"do": "wait", "ms": 1e400}]})", -1, "not valid JSON: number overflow"},
      {R"({"steps": []})", -1, "\"actions\""},
      {R"({"clcok": "real", "actions": []})", -1, "unknown key \"clcok\" (did you mean \"clock\"?)"},
      {R"({"actions": [{"do": "press", "control": "cmdOK"}]})", 0,
       R"(Script action 1 {"do":"press","control":"cmdOK"}: needs "form")"},
      {R"({"actions": [{"do": "wait", "ms": 1}, {"form": "f", "do": "prss"}]})", 1,
       "Script action 2 {\"form\":\"f\",\"do\":\"prss\"}: unknown action \"prss\" (did you mean \"press\"?)"},
      {R"({"actions": [{"form": "f", "do": "set", "control": "c", "vaule": "1"}]})", 0,
       "unknown key \"vaule\" (did you mean \"value\"?); \"set\" takes form, control, value, afterPumps"},
      {R"({"actions": [{"do": "msgbox", "answer": "Yes", "optional": "yes"}]})", 0,
       "\"optional\" must be true or false"},
      {R"({"actions": [{"do": "msgbox", "answer": "Maybe"}]})", 0, "OK, Cancel, Yes or No"},
      {R"({"actions": [{"form": "f", "do": "key", "key": "Tab"}]})", 0, "Enter or Escape"},
      {R"({"clock": "fake", "start": "May 1", "actions": []})", -1, "\"start\""},
      // The keys that choose list items.
      {R"({"actions": [{"form": "f", "do": "select", "control": "l"}]})", 0, "needs \"index\", \"text\" or \"texts\""},
      {R"({"actions": [{"form": "f", "do": "pick", "control": "l", "index": 1, "text": "a"}]})", 0,
       "give one of \"index\", \"text\" and \"texts\""},
      {R"({"actions": [{"form": "f", "do": "check", "control": "l", "texts": "a"}]})", 0, "\"texts\" must be a list"},
      {R"({"actions": [{"form": "f", "do": "select", "control": "l", "texts": []}]})", 0, "\"texts\" must be a list"},
      {R"({"actions": [{"form": "f", "do": "select", "control": "l", "index": 0, "occurrence": 2}]})", 0,
       "\"occurrence\" goes with \"text\""},
      {R"({"actions": [{"form": "f", "do": "pick", "control": "l", "text": "a", "occurrence": 0}]})", 0,
       "\"occurrence\" must be a whole number from 1"},
      // Numbers that would not fit the integers they become, and waits
      // beyond the bounds of each clock.
      {R"({"actions": [{"do": "wait", "ms": 1e300}]})", 0, "whole \"ms\""},
      {R"({"actions": [{"do": "wait", "ms": 2.5}]})", 0, "whole \"ms\""},
      {R"({"clock": "real", "actions": [{"do": "wait", "ms": 60001}]})", 0, "a minute on the real clock"},
      {R"({"actions": [{"do": "wait", "ms": 1, "afterPumps": 1e10}]})", 0, "\"afterPumps\""},
      {R"({"actions": [{"do": "wait", "ms": 1, "afterPumps": 18446744073709551615}]})", 0, "\"afterPumps\""},
  };
  for (const Case& c : cases) {
    try {
      forms::ScriptDriver::FromText(c.text);
      ADD_FAILURE() << c.text;
    } catch (const forms::DriverError& e) {
      EXPECT_EQ(e.actionIndex, c.index) << c.text;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// One script for both runs: an optional answer is used when its box
// appears and skipped when the script moves on without it; "expect" picks
// between optional answers.
TEST_F(Scripted, OptionalAnswersServeTheDialogWhenItAppearsAndOtherwiseAreSkipped) {
  // Stops in the middle of the third action, right after the opening quote of its "do" value. Each
  // case continues with press and its own button, so the three cases differ just in what follows
  // the check mark.
  const std::string finish = R"(
    { "form": "frmStep1", "do": "press", "control": "cmdNext" },
    { "form": "frmStep2", "do": "check", "control": "chkOpen", "value": true },
    { "form": "frmStep2", "do": ")";
  struct Case {
    const char* what;
    std::string actions;
    int result;
  } cases[] = {
      {"the box appears", finish + R"(press", "control": "cmdFinish" },
         { "do": "msgbox", "answer": "Yes", "optional": true })",
       3},
      {"the box does not appear", finish + R"(press", "control": "cmdBack" },
         { "do": "msgbox", "answer": "Yes", "optional": true },
         { "form": "frmStep1", "do": "press", "control": "cmdCancel" },
         { "do": "file", "answer": "cancel", "optional": true })",
       0},
      {"an optional answer expecting another box is passed over", finish + R"(press", "control": "cmdFinish" },
         { "do": "msgbox", "answer": "Yes", "expect": "Replace", "optional": true },
         { "do": "msgbox", "answer": "No", "expect": "Create" },
         { "form": "frmStep2", "do": "press", "control": "cmdCancel" })",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = Load(R"({ "actions": [)" + c.actions + "] }");
    frmStep1 s1;
    frmStep2 s2;
    // The result tells whether the answer reached the box: 3 when Yes was used, 0 when the wizard
    // was cancelled.
    EXPECT_EQ(formstest::RunWizard(s1, s2), c.result);
    // Must hold even in the second case, whose last action is an optional file answer that no
    // dialog asks for.
    EXPECT_TRUE(d->Finished());
    EXPECT_TRUE(d->Failure().empty()) << d->Failure();
    forms::ScriptDriver::CloseOpenForms();
  }
}

// Paths in answers resolve against the working directory, as on a command line.
TEST_F(Scripted, RelativePathsInAnswersResolveAgainstTheWorkingDirectory) {
  // No form is involved: the test asks the driver for its answers directly, in the order in which
  // the script lists them.
  auto d = Load(R"({ "actions": [
    { "do": "file", "path": "rel/Centroids.csv" },
    { "do": "browse", "location": "out", "name": "tpi" },
    { "do": "printer", "output": "/abs/report.pdf" } ] })");
  const std::string here = os::CurrentFolder();
  EXPECT_EQ(d->AnswerFileDialog({}).path, here + "/rel/Centroids.csv");
  forms::BrowseRequest save;
  // The scripted answer carries a location and a name, and the request is made as a save.
  save.kind = forms::BrowseKind::Save;
  EXPECT_EQ(d->AnswerBrowse(save).location, here + "/out");
  // An absolute path comes back unchanged.
  EXPECT_EQ(d->AnswerPrinter({}).outputPath, "/abs/report.pdf");
}

TEST_F(Scripted, DeeplyNestedScriptsAreRefusedWithoutRecursion) {
  // Two hundred thousand levels: refused at reading, never walked.
  const std::string deep(200000, '[');
  // The nesting sits once under an unknown key of an action and once as the value of "actions".
  // The brackets are not closed either, so the depth limit has to strike during reading, before
  // the missing ends are noticed.
  for (const std::string& text :
       {R"({"actions": [{"do": "wait", "ms": 1, "x": )" + deep + "]}", R"({"actions": )" + deep + "]}"}) {
    try {
      forms::ScriptDriver::FromText(text);
      ADD_FAILURE() << "accepted";
    } catch (const forms::DriverError& e) {
      EXPECT_NE(std::string(e.what()).find("deeper than 32 levels"), std::string::npos) << e.what();
    }
  }
  // Ordinary nesting (a list of paths in an action) still reads.
  EXPECT_NO_THROW(
      forms::ScriptDriver::FromText(R"({"actions": [{"do": "browse", "answer": "ok", "paths": ["/a", "/b"]}]})"));
}

// Unlike the malformed scripts above, these load without complaint and fail when the pick runs.
// The value 2147483648 is one more than the largest 32-bit signed integer, and 1.5 is not whole.
TEST_F(Scripted, IndexesOutsideTheIntegerRangeAreRefusedByTheAction) {
  for (const char* index : {"1e300", "-1e300", "2147483648", "1.5"}) {
    SCOPED_TRACE(index);
    // Stands outside the try block, so an error at reading would fail the test instead of passing
    // for the expected one.
    Load(std::string(R"({ "actions": [ { "form": "frmEvents", "do": "pick", "control": "lstLayers", "index": )") +
         index + " } ] }");
    formstest::frmEvents form;
    try {
      form.Show(forms::vbModal);
      ADD_FAILURE() << "the pick ran";
    } catch (const forms::DriverError& e) {
      EXPECT_EQ(e.actionIndex, 0);
      EXPECT_NE(std::string(e.what()).find("whole number \"index\""), std::string::npos) << e.what();
    }
    forms::ScriptDriver::CloseOpenForms();
  }
}

TEST_F(Scripted, ShellOpenIsRecordedWithItsArgumentVector) {
  auto d = Load(R"({ "actions": [] })");
  EXPECT_TRUE(os::ShellOpen("/docs/Quarnel Help.pdf; echo hi"));
  ASSERT_EQ(d->ShellOpenCommands().size(), 1u);
  // The target stays one argument, with its spaces and semicolon, so nothing in it can be split
  // off as a second command.
  EXPECT_EQ(d->ShellOpenCommands()[0], (std::vector<std::string>{"xdg-open", "/docs/Quarnel Help.pdf; echo hi"}));
  EXPECT_NE(log.find("Shell open: /docs/Quarnel Help.pdf; echo hi"), std::string::npos);
}

// A job on a modal form pumps; an action waiting for pumps runs inside it,
// the next plain action only after the job returns.
TEST_F(Scripted, AfterPumpsActionsRunInsideTheJob) {
  // Run keeps the script busy inside its own click handler, and Stop can end it only by being
  // pressed during DoEvents. Close must be scripted too, since a script that ends with a modal
  // form open is an error.
  class frmJob : public forms::Form {
   public:
    forms::CommandButton cmdRun{this, "cmdRun"};
    forms::CommandButton cmdStop{this, "cmdStop"};
    forms::CommandButton cmdClose{this, "cmdClose"};
    bool stop = false;
    int steps = 0;
    frmJob() : Form("frmJob") {
      cmdRun.Click = [this] {
        // The limit of 1000 ends the loop if the scripted Stop does not arrive, so the test fails
        // on the count instead of hanging.
        while (!stop && steps < 1000) {
          ++steps;
          forms::DoEvents();
        }
      };
      // Sets the flag and returns; the loop notices it once DoEvents comes back.
      cmdStop.Click = [this] { stop = true; };
      cmdClose.Click = [this] { forms::Unload(*this); };
    }
  } job;
  auto d = Load(R"({ "actions": [
    { "form": "frmJob", "do": "press", "control": "cmdRun" },
    { "form": "frmJob", "do": "press", "control": "cmdStop", "afterPumps": 5 },
    { "form": "frmJob", "do": "press", "control": "cmdClose" } ] })");
  job.Show(1);
  // The step is counted before its pump, so a Stop pressed in the fifth pump leaves exactly 5.
  EXPECT_EQ(job.steps, 5);
  EXPECT_TRUE(d->Finished());
  EXPECT_FALSE(job.IsLoaded());
}

}  // namespace
