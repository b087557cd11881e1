/*
 * Exercises AnchorObjectList against real form objects under a test driver. A test places a
 * control, registers its anchor modes through Item and SetAnchors, hands the form to the list with
 * SetForm, then resizes the form and reads the control back. Registration takes its measurements
 * from the current layout, so controls are moved into place before SetAnchors.
 */
#include <gtest/gtest.h>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/TestDriver.h"
#include "platform/host/Error.h"
#include "ui/AnchorObjectList.h"

namespace quarnel {
namespace {

class AnchoredForm : public forms::Form {
 public:
  AnchoredForm()
      : forms::Form("frmAnchored"), button(this, "button"), frame(this, "frame"), inner(this, "inner", &frame) {
    Design().Width = 6000;
    Design().Height = 6000;
    Design().BorderStyle = 2;
    frame.Design().Left = 0;
    frame.Design().Top = 0;
    frame.Design().Width = 3000;
    frame.Design().Height = 3000;
  }
  // Declaration order matters: members are constructed in this order, so frame exists by the time
  // inner takes it as its container.
  forms::CommandButton button;
  forms::PictureBox frame;
  forms::CommandButton inner;
};

class Anchoring : public testing::Test {
 protected:
  void SetUp() override { forms::SetDriver(driver); }
  // The forms are locals of the test bodies, so they are destroyed before the driver is taken
  // away.
  void TearDown() override { forms::SetDriver(nullptr); }
  std::shared_ptr<forms::TestDriver> driver = std::make_shared<forms::TestDriver>();
};

TEST_F(Anchoring, EveryModeOnBothAxesFollowsTheFormAndReturnsAtTheRegistrationSize) {
  const struct {
    int32_t mode;
    int32_t place, size;            // on both axes, in a 6000-twip form
    int32_t placeAfter, sizeAfter;  // after the form grows to 8000
  } cases[] = {
      {0, 1500, 3000, 2000, 4000}, {1, 1500, 3000, 1500, 4000}, {2, 1500, 3000, 1500, 3000},
      {3, 120, 5000, 120, 7000},   {4, 2000, 2000, 3000, 2000}, {5, 4800, 300, 6800, 300},
      {6, 1000, 3000, 2000, 4000}, {9, 1000, 3000, 1000, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    AnchoredForm form;
    form.button.Move(c.place, c.place, c.size, c.size);
    AnchorObjectList list;
    list.Item(form.button).SetAnchors(c.mode, c.mode);
    list.SetForm(&form);
    form.SetWidth(8000);
    form.SetHeight(8000);
    EXPECT_EQ(form.button.Left(), c.placeAfter);
    EXPECT_EQ(form.button.Top(), c.placeAfter);
    EXPECT_EQ(form.button.Width(), c.sizeAfter);
    EXPECT_EQ(form.button.Height(), c.sizeAfter);
    form.SetWidth(6000);
    form.SetHeight(6000);
    EXPECT_EQ(form.button.Left(), c.place);
    EXPECT_EQ(form.button.Width(), c.size);
    EXPECT_EQ(form.button.Top(), c.place);
    EXPECT_EQ(form.button.Height(), c.size);
  }
}

TEST_F(Anchoring, ARefusedSizeIsSkippedAndTheOtherAssignmentsStillRun) {
  AnchoredForm form;
  form.button.Move(120, 4800, 5000, 300);
  AnchorObjectList list;
  list.Item(form.button).SetAnchors(3, 5);
  list.SetForm(&form);
  form.SetWidth(4000);
  EXPECT_EQ(form.button.Width(), 3000);
  // One call changes both axes. The width would be 500 - 1000 = -500, while the top keeps its 6000
  // - 4800 = 1200 from the bottom and becomes 7000 - 1200 = 5800.
  form.Move(form.Left(), form.Top(), 500, 7000);  // narrower than the recorded margin
  EXPECT_EQ(form.button.Width(), 3000);           // the negative width was refused
  EXPECT_EQ(form.button.Top(), 5800);             // the vertical axis still moved
}

TEST_F(Anchoring, AControlInAPictureBoxFollowsThePictureBox) {
  AnchoredForm form;
  form.inner.Move(2000, 2000, 500, 500);
  AnchorObjectList list;
  list.Item(form.inner).SetAnchors(5, 5);
  list.SetForm(&form);
  form.SetWidth(9000);
  EXPECT_EQ(form.inner.Left(), 2000);  // the picture box did not change
  // The inner control is measured against the picture box: 3000 - 2000 = 1000 from its right edge,
  // hence 4000 - 1000 = 3000 after DoAnchors.
  form.frame.SetWidth(4000);
  list.DoAnchors();
  EXPECT_EQ(form.inner.Left(), 3000);
}

TEST_F(Anchoring, TheListFindsRecordsByIdentityAndActsOnlyOnceTheFormIsSet) {
  AnchoredForm form;
  AnchorObjectList list;
  // Positions count from 1, and 0 means that the control has no record. Item adds a record on
  // first use, whereas IndexOf adds nothing.
  EXPECT_EQ(list.IndexOf(form.button), 0);
  AnchorObject& first = list.Item(form.button);
  EXPECT_EQ(&list.Item(form.button), &first);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.IndexOf(form.button), 1);
  EXPECT_EQ(list.IndexOf(form.inner), 0);
  EXPECT_THROW(list.Remove(form.inner), host::Error);

  form.button.Move(4800, 100, 300, 300);
  first.SetAnchors(2, 2);
  first.SetAnchors(5, 2);  // the second registration replaces the first
  form.SetWidth(7500);
  EXPECT_EQ(form.button.Left(), 4800);  // no form set yet
  list.SetForm(&form);
  form.SetWidth(9000);
  // The distance of 6000 - 4800 = 1200 dates from SetAnchors, giving 9000 - 1200 = 7800. Measuring
  // at SetForm, with the form at 7500, would have given 6300.
  EXPECT_EQ(form.button.Left(), 7800);
  EXPECT_EQ(first.X().AnchorType, 5);

  list.Remove(form.button);
  EXPECT_EQ(list.Count(), 0);
  // With its record still in the list the button would go back to 4800.
  form.SetWidth(6000);
  EXPECT_EQ(form.button.Left(), 7800);
}

}  // namespace
}  // namespace quarnel
