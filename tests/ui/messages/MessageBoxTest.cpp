/*
 * Tests the two shared modal dialogs, a message box and a check list, through the answers they
 * leave on the extension. In each case theParameters comes first, since it fills the dialog and
 * resets the earlier answer; a handler is then queued with OnModal, and Show(1) runs it before
 * returning. The answer is read from the extension afterwards: 1 for the yes button, 2 for no, and
 * 0 for cancel or the close box.
 */
#include <gtest/gtest.h>

#include "platform/forms/Actions.h"
#include "tests/ui/UiFixture.h"
#include "ui/messages/frmDocsListBox.h"
#include "ui/messages/frmMsgBox.h"

namespace quarnel {
namespace {

using MessageBoxes = UiFixture;

// The ways a handler can end a dialog. CloseBox closes the form without pressing a button.
enum class Finish { Yes, No, Cancel, CloseBox };

TEST_F(MessageBoxes, EachLayoutShowsItsButtonsAndEachButtonWritesItsAnswer) {
  const struct {
    int32_t layout;
    Finish finish;
    int32_t answer;
    const char* yesCaption;
    bool noVisible, cancelVisible;
    // The control expected to have the focus when the box opens. With yes, no and cancel on show
    // it is cmdNo, in the other layouts cmdYes.
    const char* focus;
  } cases[] = {
      {kLayoutOKCancel, Finish::Yes, 1, "OK", false, true, "cmdYes"},
      {kLayoutOKCancel, Finish::Cancel, 0, "OK", false, true, "cmdYes"},
      {kLayoutYesNoCancel, Finish::Yes, 1, "Yes", true, true, "cmdNo"},
      {kLayoutYesNoCancel, Finish::No, 2, "Yes", true, true, "cmdNo"},
      {kLayoutYesNoCancel, Finish::Cancel, 0, "Yes", true, true, "cmdNo"},
      {kLayoutOK, Finish::Yes, 1, "OK", false, false, "cmdYes"},
      {kLayoutOK, Finish::CloseBox, 0, "OK", false, false, "cmdYes"},
      {kLayoutYes, Finish::Yes, 1, "Yes", false, false, "cmdYes"},
  };
  for (const auto& c : cases) {
    // Finish runs from 0 to 3, so the last digit gives the way of closing and the digits before it
    // the layout.
    SCOPED_TRACE(c.layout * 10 + static_cast<int>(c.finish));
    extension->SetMessageBoxResponse(2);  // an earlier answer must not show through
    auto box = forms::MakeForm<frmMsgBox>();
    box->theParameters({application, c.layout, " Note:", "First line\r\nSecond line"});
    // The 2 set above is already gone before the box is shown, so closing without a button cannot
    // bring back an old answer.
    EXPECT_EQ(extension->MessageBoxResponse(), 0);
    driver->OnModal("frmMsgBox", [&](forms::Form& f, forms::Actions& a) {
      auto& m = static_cast<frmMsgBox&>(f);
      EXPECT_EQ(m.Caption(), " Note:");
      EXPECT_EQ(m.txtMessage.Text(), "First line\r\nSecond line");
      EXPECT_EQ(m.cmdYes.Caption(), c.yesCaption);
      EXPECT_EQ(m.cmdNo.Visible(), c.noVisible);
      EXPECT_EQ(m.cmdCancel.Visible(), c.cancelVisible);
      // Guards the dereference on the next check. Inside a lambda a failed ASSERT leaves only the
      // lambda, not the whole test.
      ASSERT_NE(m.ActiveControl(), nullptr);
      EXPECT_EQ(m.ActiveControl()->Name(), c.focus);
      EXPECT_TRUE(m.Topmost());
      switch (c.finish) {
        case Finish::Yes:
          a.Press(m.cmdYes);
          break;
        case Finish::No:
          a.Press(m.cmdNo);
          break;
        case Finish::Cancel:
          a.Press(m.cmdCancel);
          break;
        case Finish::CloseBox:
          a.Close(m);
          break;
      }
    });
    box->Show(1);
    EXPECT_EQ(extension->MessageBoxResponse(), c.answer);
    // Whichever way it was ended, the box must also be unloaded and not merely hidden.
    EXPECT_FALSE(box->IsLoaded());
  }
  EXPECT_TRUE(driver->ErrorReports().empty());
}

TEST_F(MessageBoxes, ResizingKeepsButtonsAtTheBottomAndStretchesTheMessage) {
  auto box = forms::MakeForm<frmMsgBox>();
  box->theParameters({application, kLayoutOKCancel, " Note:", "text"});
  // Positions are taken after theParameters and before Show, so the handler compares against the
  // layout as it was prepared for these buttons.
  const int32_t yesLeft = box->cmdYes.Left(), yesTop = box->cmdYes.Top();
  const int32_t textWidth = box->txtMessage.Width(), textHeight = box->txtMessage.Height();
  const int32_t gripLeft = box->imgCornerBars.Left();
  driver->OnModal("frmMsgBox", [&](forms::Form& f, forms::Actions& a) {
    // The extra 1000 in width goes to the message and moves the grip, while the buttons stay put
    // horizontally. The extra 600 in height moves the buttons down and stretches the message.
    a.Resize(f, f.Width() + 1000, f.Height() + 600);
    auto& m = static_cast<frmMsgBox&>(f);
    EXPECT_EQ(m.cmdYes.Left(), yesLeft);
    EXPECT_EQ(m.cmdYes.Top(), yesTop + 600);
    EXPECT_EQ(m.txtMessage.Width(), textWidth + 1000);
    EXPECT_EQ(m.txtMessage.Height(), textHeight + 600);
    EXPECT_EQ(m.imgCornerBars.Left(), gripLeft + 1000);
    a.Press(m.cmdYes);
  });
  box->Show(1);
  EXPECT_EQ(extension->MessageBoxResponse(), 1);
}

using CheckListBoxes = UiFixture;

// Builds a request whose caption and message are the same in every test, leaving the layout and
// entries to vary. The entries come in by value and are moved into the request, which avoids a
// second copy.
CheckListRequest Request(const std::shared_ptr<host::Application>& app, int32_t layout,
                         std::vector<std::string> entries) {
  CheckListRequest request;
  request.application = app;
  request.buttonLayout = layout;
  request.caption = " Documents:";
  request.message = "Check off the documents";
  request.entries = std::move(entries);
  return request;
}

TEST_F(CheckListBoxes, OkIsEnabledOnlyWhileSomethingIsCheckedAndAnswersTheCheckedEntriesInOrder) {
  auto box = forms::MakeForm<frmDocsListBox>();
  box->theParameters(Request(application, kLayoutOKCancel, {"a.pdf", "b.pdf", "c.doc", "d.pdf", "e.doc"}));
  driver->OnModal("frmDocsListBox", [](forms::Form& f, forms::Actions& a) {
    auto& m = static_cast<frmDocsListBox&>(f);
    EXPECT_EQ(m.lbxList.ListCount(), 5);
    // No row is selected at the start, which is separate from no row being checked.
    EXPECT_EQ(m.lbxList.ListIndex(), -1);
    EXPECT_FALSE(m.cmdYes.Enabled());
    EXPECT_FALSE(m.cmdNo.Visible());
    a.Check(m.lbxList, 3, true);
    EXPECT_TRUE(m.cmdYes.Enabled());
    // Unchecking the only checked entry must disable the button again, so its state follows the
    // current check marks and not the first click.
    a.Check(m.lbxList, 3, false);
    EXPECT_FALSE(m.cmdYes.Enabled());
    // Checked in the order 4, 0, 2 on purpose: the result must come back in list order, as a.pdf,
    // c.doc, e.doc.
    for (int i : {4, 0, 2}) a.Check(m.lbxList, i, true);
    a.Press(m.cmdYes);
  });
  box->Show(1);
  auto result = extension->frmDocsListBoxResponse();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->answer, 1);
  // The checked list is a pointer that may be null, so it is tested before it is followed.
  ASSERT_TRUE(result->checked);
  EXPECT_EQ(*result->checked, (std::vector<std::string>{"a.pdf", "c.doc", "e.doc"}));
}

TEST_F(CheckListBoxes, CancelCloseAndNoAnswerWithoutEntries) {
  const struct {
    int32_t layout;
    Finish finish;
    int16_t answer;
  } cases[] = {
      {kLayoutOKCancel, Finish::Cancel, 0},
      {kLayoutOKCancel, Finish::CloseBox, 0},
      {kLayoutYesNoCancel, Finish::No, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.finish));
    // Plants an answer of 1 from a supposed earlier dialog, so the reset made by theParameters can
    // be seen.
    auto earlier = std::make_shared<CheckListResult>();
    earlier->answer = 1;
    extension->SetfrmDocsListBoxResponse(earlier);
    auto box = forms::MakeForm<frmDocsListBox>();
    box->theParameters(Request(application, c.layout, {"a.pdf"}));
    ASSERT_TRUE(extension->frmDocsListBoxResponse());
    EXPECT_EQ(extension->frmDocsListBoxResponse()->answer, 0);  // reset before the box shows
    driver->OnModal("frmDocsListBox", [&](forms::Form& f, forms::Actions& a) {
      auto& m = static_cast<frmDocsListBox&>(f);
      // With an entry checked, the null list expected below shows that check marks are not handed
      // over unless the yes button is pressed.
      a.Check(m.lbxList, 0, true);
      if (c.finish == Finish::Cancel) a.Press(m.cmdCancel);
      if (c.finish == Finish::No) a.Press(m.cmdNo);
      if (c.finish == Finish::CloseBox) a.Close(m);
    });
    box->Show(1);
    auto result = extension->frmDocsListBoxResponse();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->answer, c.answer);
    EXPECT_FALSE(result->checked);
  }
}

TEST_F(CheckListBoxes, AnEmptyListKeepsOkDisabledAndResizingStretchesTheList) {
  auto box = forms::MakeForm<frmDocsListBox>();
  box->theParameters(Request(application, kLayoutOKCancel, {}));
  driver->OnModal("frmDocsListBox", [](forms::Form& f, forms::Actions& a) {
    auto& m = static_cast<frmDocsListBox&>(f);
    EXPECT_FALSE(m.cmdYes.Enabled());
    // The driver refuses to press a disabled button and throws, so the dialog stays open and the
    // handler can go on.
    EXPECT_THROW(a.Press(m.cmdYes), forms::DriverError);
    const int32_t messageHeight = m.txtMessage.Height(), listHeight = m.lbxList.Height();
    const int32_t messageWidth = m.txtMessage.Width(), okTop = m.cmdYes.Top();
    a.Resize(f, f.Width() + 500, f.Height() + 400);
    EXPECT_EQ(m.txtMessage.Width(), messageWidth + 500);
    // The message grows in width only; the added 400 in height goes to the list, and the buttons
    // move down by the same amount.
    EXPECT_EQ(m.txtMessage.Height(), messageHeight);
    EXPECT_EQ(m.lbxList.Height(), listHeight + 400);
    EXPECT_EQ(m.cmdYes.Top(), okTop + 400);
    // With yes disabled the handler has to leave through cancel, which gives the answer 0 checked
    // after Show.
    a.Press(m.cmdCancel);
  });
  box->Show(1);
  EXPECT_EQ(extension->frmDocsListBoxResponse()->answer, 0);
}

}  // namespace
}  // namespace quarnel
