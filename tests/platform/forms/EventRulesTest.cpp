/*
 * Sets down which events, errors and state changes the forms library produces when code or a
 * scripted user acts on a form. Each test installs a fresh TestDriver, works on a frmEvents form
 * or one of its own, and reads the outcome from the driver's transcript, the form's counters or
 * the properties. Actions inside a modal form must be queued with OnModal before Show(1), because
 * that call returns only once the form is hidden or unloaded. Timers and queued presses run when
 * the driver pumps, so tests control time and pumping explicitly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/forms/TestDriver.h"
#include "platform/os/Error.h"
#include "tests/platform/forms/TestForms.h"

namespace {

using formstest::frmEvents;

// The driver and the error handler are global to the library. Both are reset before and after each
// test, so a handler or transcript left by one test cannot reach the next.
class EventRules : public ::testing::Test {
 protected:
  void SetUp() override {
    driver = std::make_shared<forms::TestDriver>();
    forms::SetDriver(driver);
    forms::SetUnhandledErrorHandler({});
  }
  void TearDown() override {
    forms::SetUnhandledErrorHandler({});
    forms::SetDriver(nullptr);
  }
  // Counts transcript lines equal to the whole text given; a partial match does not count.
  int Count(const std::string& line) const {
    const auto& t = driver->Transcript();
    return static_cast<int>(std::count(t.begin(), t.end(), line));
  }
  std::shared_ptr<forms::TestDriver> driver;
};

// Returns 0 when nothing was thrown, so a refusal that fails to happen shows up as a wrong number.
// Exceptions of other types pass through to the test.
int ErrorNumber(const std::function<void()>& f) {
  try {
    f();
  } catch (const os::Error& e) {
    return e.number;
  }
  return 0;
}

// Code changes fire the events a user's change would, and only those.
TEST_F(EventRules, ChangesMadeByCodeFireTheUsersEvents) {
  struct Case {
    const char* rule;
    std::function<void(frmEvents&)> act;
    // Entry i here belongs to entry i of times, so both lists need the same length. An expected
    // count of 0 states that the event must not fire.
    std::vector<std::string> fired;  // each line with its expected count
    std::vector<int> times;
  } cases[] = {
      {"Text set fires Change",
       [](frmEvents& f) { f.txtName.SetText("dem"); },
       {"event frmEvents.txtName.Change"},
       {1}},
      {"same Text fires nothing",
       [](frmEvents& f) { f.txtName.SetText("design"); },
       {"event frmEvents.txtName.Change"},
       {0}},
      {"ListIndex fires Click, also re-set",
       [](frmEvents& f) {
         // Choosing index 1 again still fires, hence two clicks; a check box or option button set
         // to the value it already has stays silent.
         f.lstLayers.SetListIndex(1);
         f.lstLayers.SetListIndex(1);
       },
       {"event frmEvents.lstLayers.Click"},
       {2}},
      {"ListIndex -1 with a selection fires Click",
       [](frmEvents& f) {
         // One click comes from selecting the first item and the second from clearing that
         // selection.
         f.lstLayers.SetListIndex(0);
         f.lstLayers.SetListIndex(-1);
       },
       {"event frmEvents.lstLayers.Click"},
       {2}},
      {"ListIndex -1 without a selection fires nothing",
       [](frmEvents& f) { f.lstLayers.SetListIndex(-1); },
       {"event frmEvents.lstLayers.Click"},
       {0}},
      {"AddItem, RemoveItem, Clear fire nothing",
       [](frmEvents& f) {
         // This selection accounts for the single click expected. Inserting at 0 moves the
         // selected item from index 2 to 3, and removing that item leaves no selection, both
         // without an event.
         f.lstLayers.SetListIndex(2);
         f.lstLayers.AddItem("x", 0);
         EXPECT_EQ(f.lstLayers.ListIndex(), 3);
         f.lstLayers.RemoveItem(3);
         EXPECT_EQ(f.lstLayers.ListIndex(), -1);
         f.lstLayers.Clear();
       },
       {"event frmEvents.lstLayers.Click"},
       {1}},
      {"combo ListIndex fires Click, not Change",
       [](frmEvents& f) { f.cbxEdit.SetListIndex(2); },
       {"event frmEvents.cbxEdit.Click", "event frmEvents.cbxEdit.Change"},
       {1, 0}},
      {"editable combo Text fires Change",
       [](frmEvents& f) { f.cbxEdit.SetText("new"); },
       {"event frmEvents.cbxEdit.Change", "event frmEvents.cbxEdit.Click"},
       {1, 0}},
      {"drop-down list Text of an item selects it with Click",
       [](frmEvents& f) { f.cbxList.SetText("tpi"); },
       {"event frmEvents.cbxList.Click", "event frmEvents.cbxList.Change"},
       {1, 0}},
      {"check box Value change fires Click once",
       [](frmEvents& f) {
         f.chkNull.SetValue(1);
         f.chkNull.SetValue(1);
       },
       {"event frmEvents.chkNull.Click"},
       {1}},
      {"option Value true fires Click and clears its group only",
       [](frmEvents& f) {
         // Each button clicks once. Choosing optA2 clears optA1 without a click for it, and
         // choosing optA2 a second time changes nothing.
         f.optB1.SetValue(true);
         f.optA1.SetValue(true);
         f.optA2.SetValue(true);
         f.optA2.SetValue(true);
         EXPECT_FALSE(f.optA1.Value());
         EXPECT_TRUE(f.optB1.Value());  // another container
       },
       {"event frmEvents.optA1.Click", "event frmEvents.optA2.Click", "event frmEvents.optB1.Click"},
       {1, 1, 1}},
      {"Selected in a multi-select list fires Click when it changes",
       [](frmEvents& f) {
         // The repeated call for item 0 is silent, so items 0 and 2 give two clicks.
         f.lstMulti.SetSelected(0, true);
         f.lstMulti.SetSelected(0, true);
         f.lstMulti.SetSelected(2, true);
         EXPECT_EQ(f.lstMulti.SelCount(), 2);
       },
       {"event frmEvents.lstMulti.Click"},
       {2}},
      {"ListIndex -1 in a check-box list leaves the checks",
       [](frmEvents& f) {
         f.lstChecks.SetSelected(1, true);
         f.lstChecks.SetListIndex(-1);
         EXPECT_TRUE(f.lstChecks.Selected(1));
       },
       {"event frmEvents.lstChecks.Click"},
       {1}},
      {"tab strip selection fires Click",
       [](frmEvents& f) { f.tabPages.SetSelectedItem(2); },
       {"event frmEvents.tabPages.Click"},
       {1}},
      {"rich text fires Change only when the plain text differs",
       [](frmEvents& f) {
         // Only the first call changes the plain text. The second adds bold to the same word and
         // the third sets the same word as plain text, so one Change is expected.
         f.rtbReport.SetTextRTF("{\\rtf1 Mean}");
         f.rtbReport.SetTextRTF("{\\rtf1 {\\b Mean}}");
         f.rtbReport.SetText("Mean");
       },
       {"event frmEvents.rtbReport.Change"},
       {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    frmEvents f;
    f.Load();
    // Loading fires events of its own, such as the Change of txtNbr, so the transcript is emptied
    // before the action under test.
    driver->ClearTranscript();
    c.act(f);
    for (size_t i = 0; i < c.fired.size(); ++i) EXPECT_EQ(Count(c.fired[i]), c.times[i]) << c.fired[i];
  }
}

// The rows run in order on one form that is never shown, which is why setting focus on the visible
// txtName fails too. The list accepts index 2 in the event table but refuses 3 here, so its last
// item is at 2.
TEST_F(EventRules, RefusedValuesRaiseAndKeepTheOldValue) {
  frmEvents f;
  struct Case {
    const char* what;
    std::function<void()> act;
    int number;
  } cases[] = {
      {"ListIndex past the end", [&] { f.lstLayers.SetListIndex(3); }, os::err::InvalidPropertyValue},
      {"ListIndex below -1", [&] { f.lstLayers.SetListIndex(-2); }, os::err::InvalidPropertyValue},
      {"drop-down list text not in the list", [&] { f.cbxList.SetText("nope"); }, os::err::ReadOnlyProperty},
      {"negative control width", [&] { f.txtName.SetWidth(-1); }, os::err::InvalidPropertyValue},
      {"negative form height", [&] { f.SetHeight(-15); }, os::err::InvalidPropertyValue},
      {"form width -1", [&] { f.SetWidth(-1); }, os::err::InvalidPropertyValue},
      {"check box value 3", [&] { f.chkNull.SetValue(3); }, os::err::InvalidPropertyValue},
      {"focus on an invisible control", [&] { f.cmdHidden.SetFocus(); }, os::err::InvalidArgument},
      {"focus while the form is hidden", [&] { f.txtName.SetFocus(); }, os::err::InvalidArgument},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorNumber(c.act), c.number) << c.what;
  // The design sizes are still there, so the refused widths and heights were not stored before the
  // error was raised.
  EXPECT_EQ(f.txtName.Width(), 1215);
  EXPECT_EQ(f.Height(), 3600);
}

TEST_F(EventRules, ImplicitLoadAndNoSilentReload) {
  // Reading the name and looking up controls by name must leave the form unloaded; only touching a
  // control's property loads it.
  frmEvents f;
  EXPECT_EQ(f.Name(), "frmEvents");
  EXPECT_NE(f.Control("txtNbr"), nullptr);
  EXPECT_EQ(f.Control("nothing"), nullptr);
  EXPECT_FALSE(f.IsLoaded());
  EXPECT_EQ(f.loads, 0);
  // First access to a control loads the form; Form_Load's own access does not load again.
  EXPECT_EQ(f.txtNbr.Text(), "5");
  EXPECT_EQ(f.loads, 1);
  // The load handler's own change to the text box is recorded like any other.
  EXPECT_TRUE(driver->TranscriptHas("event frmEvents.txtNbr.Change"));
  f.txtName.SetText("edited");
  forms::Unload(f);
  EXPECT_FALSE(f.IsLoaded());
  // Emptied so that the check further down can show that reading and writing after the unload
  // causes no event at all.
  driver->ClearTranscript();
  // After the unload: design values, no reload, no events.
  EXPECT_EQ(f.txtName.Text(), "design");
  EXPECT_EQ(f.txtNbr.Text(), "");
  f.txtName.SetText("written");
  EXPECT_EQ(f.txtName.Text(), "written");
  EXPECT_FALSE(f.IsLoaded());
  EXPECT_EQ(f.loads, 1);
  EXPECT_TRUE(driver->Transcript().empty());
  // Only Load (or Show) loads it again, from the design values.
  f.Load();
  EXPECT_EQ(f.loads, 2);
  EXPECT_EQ(f.txtName.Text(), "design");
}

TEST_F(EventRules, ModalShowHideActivateAndCloseBox) {
  frmEvents f;
  // The scripts are used up in the order they were queued, one for each Show(1). The first ends by
  // hiding the form, which keeps it loaded; the second ends with the close box, which unloads it.
  driver->OnModal("frmEvents", [](forms::Form& form, forms::Actions& a) {
    auto& e = static_cast<frmEvents&>(form);
    a.SetText(e.txtName, "kept");
    a.PressKey(form, forms::Key::Enter);  // the Default button hides
  });
  driver->OnModal("frmEvents", [](forms::Form& form, forms::Actions& a) {
    auto& e = static_cast<frmEvents&>(form);
    EXPECT_EQ(e.txtName.Text(), "kept");  // a hidden form keeps its state
    // The form is already modal at this point, so showing it modally again must raise an error
    // rather than nest.
    EXPECT_EQ(ErrorNumber([&] { form.Show(1); }), os::err::FormAlreadyModal);
    a.Close(form);
  });
  f.Show(1);
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_FALSE(f.Visible());
  EXPECT_EQ(f.okClicks, 1);
  f.Show(1);
  EXPECT_FALSE(f.IsLoaded());
  EXPECT_EQ(f.lastQueryMode, 0);  // the close box
  EXPECT_EQ(f.cancelClicks, 0);   // and no button handler
  EXPECT_EQ(Count("event frmEvents.Form_Activate"), 2);
  // Activate comes with both shows, but Resize and Load come once, because the second show finds
  // the form still loaded.
  EXPECT_EQ(Count("event frmEvents.Form_Resize"), 1);
  EXPECT_EQ(Count("event frmEvents.Form_Load"), 1);
  // Initial focus at each show: the first tab stop by TabIndex that can hold
  // it; the label before it never takes focus.
  EXPECT_EQ(Count("focus frmEvents.lstLayers"), 2);
  EXPECT_EQ(Count("focus frmEvents.lblTitle"), 0);
  // Nothing is left in the queue, so both scripts really ran and their checks were made.
  EXPECT_EQ(driver->PendingCount(), 0u);
}

TEST_F(EventRules, QueryUnloadCancelKeepsTheFormAndCodeUnloadIsMode1) {
  frmEvents f;
  // While this is set the form refuses to unload, and it has to stay both loaded and visible. Mode
  // 1 is what the handler sees for an unload made by code, against 0 for the close box.
  f.refuseUnload = true;
  f.Show(0);
  forms::Unload(f);
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(f.lastQueryMode, 1);
  f.refuseUnload = false;
  forms::Unload(f);
  EXPECT_FALSE(f.IsLoaded());
}

TEST_F(EventRules, KeyPressTakesTheKeyByReference) {
  frmEvents f;
  driver->OnModal("frmEvents", [](forms::Form& form, forms::Actions& a) {
    auto& e = static_cast<frmEvents&>(form);
    // Form_Load puts "5" in the box; emptying it by code fires no KeyPress and so does not disturb
    // the count below.
    e.txtNbr.SetText("");
    a.Type(e.txtNbr, "1x2.5");
    // The handler drops the "x", yet the typed log still has it, since the log records each key as
    // it arrives.
    EXPECT_EQ(e.txtNbr.Text(), "12.5");
    a.Type(e.txtNbr, "\b\b");
    EXPECT_EQ(e.txtNbr.Text(), "12");
    e.txtNbr.SetSelStart(0);
    e.txtNbr.SetSelLength(1);
    a.Type(e.txtNbr, "9");  // replaces the selection
    EXPECT_EQ(e.txtNbr.Text(), "92");
    // Position 6 is the end of "design". The accented letter takes several bytes but is typed and
    // stored as one character.
    e.txtName.SetSelStart(6);
    a.Type(e.txtName, "é");
    EXPECT_EQ(e.txtName.Text(), "designé");
    e.txtNbr.SetLocked(true);
    // A locked box refuses typing with an exception, and neither the log nor the KeyPress count
    // includes the refused key.
    EXPECT_THROW(a.Type(e.txtNbr, "1"), forms::DriverError);
    a.PressKey(form, forms::Key::Escape);  // the Cancel button unloads
  });
  f.Show(1);
  EXPECT_EQ(f.typedLog, "1x2.5\b\b9");
  EXPECT_EQ(f.cancelClicks, 1);
  // Per kept key: KeyPress then Change; a dropped key fires no Change.
  EXPECT_EQ(Count("event frmEvents.txtNbr.KeyPress"), 8);
}

TEST_F(EventRules, EnterPressesTheFocusedButtonBeforeTheDefault) {
  frmEvents f;
  driver->OnModal("frmEvents", [](forms::Form& form, forms::Actions& a) {
    auto& e = static_cast<frmEvents&>(form);
    // Focus set by code works here because the form is visible while the script runs. With the
    // focus on Cancel, Enter clicks that button and not the Default one.
    e.cmdCancel.SetFocus();
    a.PressKey(form, forms::Key::Enter);
  });
  f.Show(1);
  EXPECT_EQ(f.cancelClicks, 1);
  EXPECT_EQ(f.okClicks, 0);
}

TEST_F(EventRules, TimersFireOnlyInPumpsWhileLoadedAndOncePerPump) {
  frmEvents f;
  f.tmrTick.SetEnabled(true);  // loads the form; the count starts now
  // AdvanceClock moves the clock and pumps, while Clock()->Advance moves it without pumping. At
  // 999 the first interval is one short of its end, so even a pump fires nothing.
  driver->AdvanceClock(999);
  EXPECT_EQ(f.ticks, 0);
  driver->Clock()->Advance(5000);  // no pump: nothing fires
  EXPECT_EQ(f.ticks, 0);
  forms::DoEvents();
  EXPECT_EQ(f.ticks, 1);  // five intervals passed, one event
  f.Hide();
  driver->AdvanceClock(1000);
  EXPECT_EQ(f.ticks, 2);  // hidden forms keep their timers
  // An interval of 0 stops the timer although it is still enabled.
  f.tmrTick.SetInterval(0);
  driver->AdvanceClock(5000);
  EXPECT_EQ(f.ticks, 2);
  // A running timer again, so that the unload alone has to explain the lack of further ticks.
  f.tmrTick.SetInterval(100);
  forms::Unload(f);
  driver->AdvanceClock(5000);
  EXPECT_EQ(f.ticks, 2);
}

// A running job pumps with DoEvents; the Stop button of a modeless meter is
// pressed inside the job and its Click runs before DoEvents returns.
TEST_F(EventRules, DoEventsRunsQueuedActionsInsideARunningJob) {
  class frmMeter : public forms::Form {
   public:
    forms::CommandButton cmdStop{this, "cmdStop"};
    bool stop = false;
    frmMeter() : Form("frmMeter") {
      cmdStop.Click = [this] { stop = true; };
    }
  } meter;
  meter.Show(0);
  int pumpsSeen = 0;
  // The press is held back until the third pump with the meter visible, so it lands in the middle
  // of the loop below. Had it been made before the loop, no step would have run.
  driver->OnPump([&] { return driver->PumpCount() >= 3 && meter.Visible(); },
                 [&](forms::Actions& a) { a.Press(meter.cmdStop); });
  int steps = 0;
  // The limit of 100 lets the test fail instead of running for ever if the press never arrives.
  while (!meter.stop && steps < 100) {
    ++steps;
    pumpsSeen += forms::DoEvents();
  }
  EXPECT_EQ(steps, 3);
  // The three return values add up to 1, matching the single press that was run.
  EXPECT_EQ(pumpsSeen, 1);
  EXPECT_TRUE(driver->TranscriptHas("event frmMeter.cmdStop.Click"));
}

TEST_F(EventRules, HandlerErrorsGoToTheReporterAndTheRunContinues) {
  std::vector<std::string> reported;
  // The handler gets only an exception pointer and has to rethrow it to reach the number and text.
  forms::SetUnhandledErrorHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const os::Error& err) {
      reported.push_back(std::to_string(err.number) + " " + err.description);
    }
  });
  frmEvents f;
  // Replaces the form's own handler with one that fails. The new value is kept and SetValue
  // returns normally, so the error in the handler neither undoes the change nor reaches the
  // caller.
  f.chkNull.Click = [] { throw os::Error(13, "test", "Type mismatch"); };
  f.chkNull.SetValue(1);
  EXPECT_EQ(f.chkNull.Value(), 1);
  EXPECT_EQ(reported, std::vector<std::string>{"13 Type mismatch"});
}

TEST_F(EventRules, DriverRefusesWhatAUserCouldNotDo) {
  frmEvents f;
  frmEvents other;
  other.Show(0);
  driver->OnModal("frmEvents", [&](forms::Form& form, forms::Actions& a) {
    auto& e = static_cast<frmEvents&>(form);
    struct Case {
      const char* what;
      std::function<void()> act;
      const char* message;
    } cases[] = {
        {"invisible button", [&] { a.Press(e.cmdHidden); }, "is not visible"},
        {"disabled button",
         [&] {
           e.cmdOK.SetEnabled(false);
           a.Press(e.cmdOK);
         },
         "is disabled"},
        {"control in a disabled frame",
         [&] {
           e.fraA.SetEnabled(false);
           a.Choose(e.optA1);
         },
         "is disabled"},
        {"unknown control", [&] { forms::Actions::Find(form, "cmdNothing"); }, "has no control 'cmdNothing'"},
        {"pick a missing item", [&] { a.Pick(e.lstLayers, std::string("roads")); }, "has no item 'roads'"},
        {"set text on a drop-down list", [&] { a.SetText(e.cbxList, "dem"); }, "drop-down list"},
    };
    // The rows run in order on the same form, and what they disable stays disabled. The refusal
    // text is checked too, so that an action refused for another reason does not pass.
    for (const Case& c : cases) {
      try {
        c.act();
        // Reached only when the action was accepted, which would otherwise go unnoticed.
        ADD_FAILURE() << c.what;
      } catch (const forms::DriverError& err) {
        EXPECT_NE(std::string(err.what()).find(c.message), std::string::npos) << c.what << ": " << err.what();
      }
    }
    EXPECT_EQ(e.okClicks, 0);
    // While a child is modal, its owner takes no user actions (its properties stay usable).
    frmEvents child;
    // Queued while the outer script is still running, so it serves the child shown below.
    driver->OnModal("frmEvents", [&](forms::Form& c, forms::Actions& inner) {
      EXPECT_THROW(inner.SetText(e.txtName, "x"), forms::DriverError);
      e.SetWidth(6000);
      inner.Close(c);
    });
    // Passing the outer form as owner is what blocks its user actions until the child closes. The
    // width set meanwhile by code must still be there afterwards.
    child.Show(1, &form);
    EXPECT_EQ(e.Width(), 6000);
    a.Close(form);
  });
  f.Show(1);
  EXPECT_FALSE(f.IsLoaded());
  // A dialog nobody expects fails at once instead of hanging.
  EXPECT_THROW(forms::MsgBox("Surprise"), forms::UnexpectedDialog);
  // The only script queued for this form was used by the earlier show, so showing it again counts
  // as unexpected too.
  EXPECT_THROW(f.Show(1), forms::UnexpectedDialog);
}

}  // namespace
