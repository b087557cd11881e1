// The cancel check, the main step and the cancel note every statistics job
// shares.
#include <gtest/gtest.h>

#include "platform/forms/Actions.h"
#include "shell/clsExtension.h"
#include "tests/tools/mahalanobis/shared/MahalSession.h"
#include "tools/mahalanobis/shared/WizardReport.h"
#include "ui/progress/OpenMeters.h"
#include "ui/report/frmReportDialog.h"

namespace quarnel {
namespace {

// The stop handling of a statistics job is checked at three levels: BailOutOfProgress, which saves
// the meter's settings and writes a note into its details; StageStep, which counts and announces a
// main step and ends the job on a stop; and the whole run through ComputeAndShowReport. The tests
// request a stop through the meter's continue flag, which the next check or step reads. Times in
// the expected texts come from the driver's clock, set to 9:00:00 and moved by hand, so they can
// be compared exactly.
constexpr const char* kStopNote =
    "\r\nOperation cancelled prematurely at Wednesday, May 1, 2024;  9:00:05 AM\r\n"
    "---------------------------------------------------------\r\n"
    "Analysis Began: Wednesday, May 1, 2024;  9:00:00 AM\r\n"
    "Analysis Complete: Wednesday, May 1, 2024;  9:00:05 AM\r\n"
    "Time Elapsed: 5 seconds...\r\n\r\n";

class CancelCheck : public MahalSession {
 protected:
  // No layers are needed, but the host must be started for its status bar and the extension to
  // exist.
  void SetUp() override { OpenMap({}); }
};

TEST_F(CancelCheck, SavesTheMeterStatesAndNotesAStopOnlyOnce) {
  struct Case {
    bool stop;
    bool closeWhenFinished;
    bool expanded;
  } cases[] = {{false, false, true}, {false, true, false}, {true, false, true}, {true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stop " << c.stop << ", close " << c.closeWhenFinished);
    frmKelProgressMeter& meter = StartMeter(4);
    meter.txtDetails.SetText("before");
    meter.chkClose.SetValue(c.closeWhenFinished ? 1 : 0);
    meter.SetSetExpanded(c.expanded);
    if (c.stop) meter.SetShouldContinue(false);
    // The clock moves in milliseconds: 5000 gives the 9:00:05 and "5 seconds" of kStopNote.
    driver_->Clock()->Advance(5000);

    EXPECT_EQ(BailOutOfProgress(meter, application_), c.stop);
    // Both settings are stored whether or not the job was stopped, so the next meter can open as
    // the user left this one.
    EXPECT_EQ(extension_->ProgressDialogAutoClose(), c.closeWhenFinished);
    EXPECT_EQ(extension_->ProgressDialogSetExpanded(), c.expanded);
    if (!c.stop) {
      EXPECT_EQ(meter.txtDetails.Text(), "before");
    } else {
      EXPECT_EQ(meter.txtDetails.Text(), std::string("before") + kStopNote);
      // The caret goes behind the note just added, at the end of the text.
      EXPECT_EQ(meter.txtDetails.SelStart(), static_cast<int32_t>(meter.txtDetails.Text().size()));
      EXPECT_EQ(meter.Frame()->Visible(), !c.closeWhenFinished);
      // This check leaves the button's caption alone; StageStep is the one that turns it into
      // "Close".
      EXPECT_EQ(meter.cmdStop.Caption(), "Stop");
      // A stopped job stays stopped: a second check notes it again.
      EXPECT_TRUE(BailOutOfProgress(meter, application_));
      EXPECT_EQ(meter.txtDetails.Text(), std::string("before") + kStopNote + kStopNote);
    }
    // Without this the next case would begin at 9:00:05 and its note would no longer match
    // kStopNote.
    driver_->Clock()->Set(os::DateTime{2024, 5, 1, 9, 0, 0});
  }
}

TEST_F(CancelCheck, WithoutTheExtensionIsAnErrorForTheCaller) {
  frmKelProgressMeter& meter = StartMeter(2);
  // An application that was never started has no extension. GetExtension reports that as null,
  // while BailOutOfProgress throws because it has nowhere to save the settings. A null application
  // throws in GetExtension itself.
  auto bare = std::make_shared<host::Application>();
  EXPECT_EQ(GetExtension(bare), nullptr);
  EXPECT_THROW(BailOutOfProgress(meter, bare), host::Error);
  EXPECT_THROW(GetExtension(nullptr), host::Error);
}

TEST_F(CancelCheck, AMainStepWritesTheDetailsAndStopsTheJobWhenAsked) {
  frmKelProgressMeter& meter = StartMeter(3);
  MahalProgress progress = NewProgress();
  // Text already in the details must stay in front of the step's own lines.
  progress.DetailsText = "Calculating...\r\n";
  EXPECT_FALSE(StageStep(progress, &meter, application_, "Setting Source Data Projection..."));
  EXPECT_EQ(progress.StepCounter, 1);
  EXPECT_EQ(progress.StepText, "Setting Source Data Projection...");
  EXPECT_EQ(application_->StatusBar()->Message(0), "Setting Source Data Projection...");
  EXPECT_EQ(meter.txtDetails.Text(),
            "Calculating...\r\n --> Setting Source Data Projection...\r\n"
            "          [time stamp 9:00:00 AM,  5/1/2024]\r\n\r\n");
  EXPECT_EQ(meter.lblIndex.Caption(), "Setting Source Data Projection...");

  // The stop takes effect in the next step, which is counted before it gives up: the counter goes
  // from 1 to 2 and the note says Step 2.
  meter.SetShouldContinue(false);
  // 65000 milliseconds are 1 minute and 5 seconds, hence the end at 9:01:05.
  driver_->Clock()->Advance(65000);
  EXPECT_TRUE(StageStep(progress, &meter, application_, "Setting Input Data Projection..."));
  EXPECT_TRUE(progress.Stopped);
  EXPECT_EQ(meter.cmdStop.Caption(), "Close");
  EXPECT_EQ(progress.CancelNote,
            "-----------------------------------------\r\n"
            "NOTE:  Exited Function Prematurely at Step 2\r\n"
            "-----------------------------------------\r\n"
            "Analysis Began: Wednesday, May 1, 2024;  9:00:00 AM\r\n"
            "Analysis Complete: Wednesday, May 1, 2024;  9:01:05 AM\r\n"
            "Time Elapsed: 1 minute, 5 seconds...\r\n\r\n");
  EXPECT_FALSE(application_->StatusBar()->ProgressBar()->Visible());
}

// A step whose status text differs from its details line, shown as the
// message of the status bar's progress bar.
TEST_F(CancelCheck, AStepCanShowItsStatusOnTheProgressBar) {
  frmKelProgressMeter& meter = StartMeter(3);
  MahalProgress progress = NewProgress();
  StageOptions options;
  options.statusText = options.meterText = "Calculating Mahalanobis Distance Values...";
  // The bar runs from 0 to this maximum and starts at 0.
  options.progressBarMax = 12;
  EXPECT_FALSE(StageStep(progress, &meter, application_, "Calculating Mahalanobis Values...", options));
  const auto bar = application_->StatusBar()->ProgressBar();
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(bar->Message(), "Calculating Mahalanobis Distance Values...");
  EXPECT_EQ(bar->MinRange(), 0);
  EXPECT_EQ(bar->MaxRange(), 12);
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_EQ(application_->StatusBar()->Message(0), "Calculating Mahalanobis Distance Values...");  // the bar's
  EXPECT_EQ(progress.StatusText, "Calculating Mahalanobis Distance Values...");
  // The details keep the step's own text; the two option texts replace it only on the status bar
  // and the meter's label.
  EXPECT_EQ(meter.txtDetails.Text(),
            " --> Calculating Mahalanobis Values...\r\n          [time stamp 9:00:00 AM,  5/1/2024]\r\n\r\n");
  EXPECT_EQ(meter.lblIndex.Caption(), "Calculating Mahalanobis Distance Values...");
}

TEST_F(CancelCheck, WithoutAMeterAStepOnlyCountsAndShowsItsText) {
  MahalProgress progress = NewProgress();
  // Without a meter there is no stop flag to read, so the step lets the job go on, and the details
  // text stays empty.
  EXPECT_FALSE(StageStep(progress, nullptr, application_, "Calculating Statistical Matrices..."));
  EXPECT_FALSE(StageStep(progress, nullptr, application_, "Inverting Covariance Matrix..."));
  EXPECT_EQ(progress.StepCounter, 2);
  EXPECT_EQ(progress.DetailsText, "");
  EXPECT_EQ(application_->StatusBar()->Message(0), "Inverting Covariance Matrix...");
}

TEST(CancelNote, RichTextClosesTheReportsGroupAndPlainTextHasPlainLines) {
  const std::string rule(41, '-');
  // The rich note ends with the brace that closes the report's group, so nothing may be added
  // after it. \pard\qc starts a fresh, centred paragraph for the time lines.
  EXPECT_EQ(MakeCancelNote(5, "{lines}", true), rule +
                                                    "\\par\r\nNOTE:  Exited Function Prematurely at Step 5\\par\r\n" +
                                                    rule + "\\par\r\n\\pard\\qc {lines}\r\n}");
  // The plain form adds no line end after the time lines, which must bring their own.
  EXPECT_EQ(MakeCancelNote(12, "lines\r\n", false),
            rule + "\r\nNOTE:  Exited Function Prematurely at Step 12\r\n" + rule + "\r\nlines\r\n");
}

// The meter a finished run leaves on the screen outlives the report, as the
// export's does: it goes when the user presses its Close, or at once when
// "Close When Finished..." hid it.
TEST_F(CancelCheck, AFinishedRunsMeterStaysAfterTheReportUntilItsCloseIsPressed) {
  for (const bool closeWhenFinished : {false, true}) {
    SCOPED_TRACE(testing::Message() << "close when finished " << closeWhenFinished);
    // The test keeps its own pointer, since the extension lets go of the meter before the checks
    // are made.
    std::shared_ptr<frmKelProgressMeter> meter;
    // Registered before the run because the report is modal: without a handler to press OK, the
    // call below could not go on to the checks.
    driver_->OnModal("frmReportDialog",
                     [](forms::Form& f, forms::Actions& a) { a.Press(static_cast<frmReportDialog&>(f).cmdOK); });
    ComputeAndShowReport(
        *extension_,
        [&] {
          meter = extension_->ProgressMeterForm();
          MahalProgress progress = NewProgress();
          StartJob(progress, meter.get(), application_, 1);
          // The box must be set before FinishJob, which decides by it whether the meter is hidden
          // or left open with "Close".
          meter->chkClose.SetValue(closeWhenFinished ? 1 : 0);
          // FinishJob gets a copy of the pointer, so whatever it does to its argument, the meter
          // can still be examined below.
          auto finishing = meter;
          FinishJob(progress, finishing, *extension_);
          return std::string("report");
        },
        ReportText::Plain);
    EXPECT_FALSE(extension_->ProgressMeterForm());
    if (closeWhenFinished) {
      EXPECT_EQ(KeptMeterCount(), 0u);
      EXPECT_FALSE(meter->Frame()->Visible());
      continue;
    }
    ASSERT_EQ(KeptMeterCount(), 1u);
    EXPECT_TRUE(meter->IsLoaded());
    EXPECT_TRUE(meter->Frame()->Visible());
    EXPECT_EQ(meter->cmdStop.Caption(), "Close");
    // Close unloads the form, and ReleaseClosedMeters then drops it from the kept meters, taking
    // the count from 1 to 0.
    driver_->Act().Press(meter->cmdStop);
    EXPECT_FALSE(meter->IsLoaded());
    ReleaseClosedMeters();
    EXPECT_EQ(KeptMeterCount(), 0u);
  }
}

}  // namespace
}  // namespace quarnel
