#pragma once
// What the two progress meters share: the labels, the bar, the clock, the
// details box and the buttons, the loading steps, the Stop and Details
// buttons and the host frame that hosts the window. The two-bar meter adds
// an inner bar; the one-bar meter estimates in whole seconds.
//
// The job drives a meter by this protocol: set SetExpanded, SetAutoClose,
// ShouldContinue, ProgBeginTime and ProgRecCount; write lblCurrentTime (which
// loads the window), lblBeginTime and txtDetails; set the frame's caption and
// show it; after each step call Est_Time_Left and poll ShouldContinue; at the
// end write "Close" into cmdStop, or hide the frame and drop the meter.
// Create meters with forms::MakeForm: dropping the last reference unloads the
// window and stops its timer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TextControls.h"
#include "platform/forms/Timer.h"
#include "platform/os/DateTime.h"

namespace host {
class ModelessFrame;
}

namespace quarnel {

// The design tops (twips) of a meter's rows; the other places are common.
struct MeterTops {
  int32_t beginTime = 0;
  int32_t index = 0;
  int32_t recordNumber = 0;
  int32_t timeLeft = 0;
  int32_t estCompletionTime = 0;
  int32_t bar = 0;  // the main bar and its percentage
  int32_t closeBox = 0;
  int32_t buttons = 0;
  int32_t details = 0;
};

class ProgressMeterCore : public forms::Form {
 public:
  // The host frame that hosts the window, created at the first call. It lives
  // as long as the meter: use it while holding the meter.
  std::shared_ptr<host::ModelessFrame> Frame();

  bool ShouldContinue();
  void SetShouldContinue(bool booContinue);
  void SetProgBeginTime(const os::DateTime& dateBeginTime);
  os::DateTime ProgBeginTime();
  void SetProgRecCount(int32_t lngRecCount);
  void SetSetExpanded(bool MakeExpanded);
  bool SetExpanded();
  void SetSetAutoClose(bool MakeAutoClose);
  bool SetAutoClose();
  // Shows or hides the details box and sets the frame's height to match.
  void ExpandProgress();

  forms::Label lblBeginTime;
  forms::PictureBox Picture1;
  forms::Label lblCurrentTime;
  forms::Label lblIndex;
  forms::Label lblRecordNumber;
  forms::Label lblTimeLeft;
  forms::Label lblEstCompletionTime;
  forms::PictureBox pct_barBorder;
  forms::PictureBox icnProgressLine;
  forms::Label lblPercentDone;
  forms::CheckBox chkClose;
  forms::CommandButton cmdDetails;
  forms::CommandButton cmdStop;
  forms::RichTextBox txtDetails;
  forms::Timer Timer1;

 protected:
  // The design heights of the whole window and of the part above the details.
  ProgressMeterCore(const std::string& name, const char* sourceFile, int32_t designHeight, int32_t collapsedHeight,
                    bool releaseFrameOnUnload, const MeterTops& tops);
  ~ProgressMeterCore() override;

  // A transparent label that sizes itself to its caption.
  static void DesignMeterLabel(forms::Label& label, int32_t left, int32_t top, int32_t width, int32_t height);
  // A bar: the trough at the given top, the fill inside it and the
  // percentage label beside it.
  static void DesignBar(forms::PictureBox& trough, forms::PictureBox& fill, forms::Label& percent, int32_t top);

  // Loading steps shared by both meters, up to the reset of the main fill.
  void LoadCommon(bool topmost, bool clockAfterBeginLine);
  // The texts a redrawing call writes: the record label with the counts,
  // the fill and the percentage.
  void DrawMainBar(int32_t step, const std::string& header, float fraction, float percent);
  // One main-bar step against ProgRecCount and the meter's redraw mark: the
  // description and header only, or at a redraw the bar, the percentage and
  // then the meter's estimate; the labels and the window refresh either way.
  void MainBarStep(int32_t step, const std::string& description, const std::string& header, double& mark,
                   const std::function<void()>& estimate);
  void MainBarStep(int32_t step, const std::string& description, const std::string& header, float& mark,
                   const std::function<void()>& estimate);
  // The two time labels from an estimate.
  void WriteEstimateLabels(const os::DateTime& now, double totalSeconds, int64_t remainingSeconds);
  // Where an error is reported from.
  void Report(const char* procedure, uint32_t line = __builtin_LINE());
  // Once the job has ended (it wrote "Close" into cmdStop), the meter shows
  // the job's own last state, which the redraw rule may have left undrawn:
  // the main bar at the last step given, or after a Stop at the steps done
  // before it; the time left 0:00:00 when the job completed its count, the
  // dashes when it did not. The two-bar meter adds its inner bar.
  void ShowJobEnd();
  virtual void ShowInnerBarEnd() {}

  void Form_QueryUnload(int& cancel, int mode) override;
  void Form_Unload(int& cancel) override;
  void Form_Terminate() override;

  const char* source_;
  bool continue_ = true;
  os::DateTime beginTime_{};
  int32_t recCount_ = 0;
  std::string strRecCount_;
  os::DateTime dateLastUpdate_{};
  bool expanded_ = false;
  bool autoClose_ = false;
  int32_t lngBorderHeight_ = 0;
  std::shared_ptr<host::ModelessFrame> frame_;
  // The last step a job gave the main bar, drawn or not.
  struct LastStep {
    bool given = false;
    int32_t step = 0;
    int32_t count = 0;
    std::string description;
    std::string header;
  };
  LastStep lastStep_;
  bool endShown_ = false;

 private:
  void cmdDetails_Click();
  void cmdStop_Click();
  void Timer1_Timer();
  template <typename Mark>
  void StepMainBar(int32_t step, const std::string& description, const std::string& header, Mark& mark,
                   const std::function<void()>& estimate);

  int32_t designHeight_;
  int32_t collapsedHeight_;
  bool releaseFrameOnUnload_;
};

}  // namespace quarnel
