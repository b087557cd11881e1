// The class-name dialog, alone and opened by "Reset Class Names" of the
// 3-class dialog: its OK enabling, what OK stores, and that Cancel and the
// close box store nothing.
#include <gtest/gtest.h>

#include "tests/tools/slope_position/Slope3DialogFixture.h"
#include "tools/slope_position/frmClassNames3.h"

namespace quarnel {
namespace {

using Names = std::array<std::string, 3>;

// Returns the three stored names in class order as one array, so a single comparison covers them
// all.
Names Remembered(clsExtension& e) { return {e.Slope3Name1(), e.Slope3Name2(), e.Slope3Name3()}; }

// Runs the rename dialog without the 3-class dialog behind it. `act` is registered before Show(1)
// because that call is modal: `act` runs while it blocks, and has to end the dialog by a button or
// the close box for it to return.
void ShowClassNames(const ToolContext& context, forms::TestDriver& driver,
                    const std::function<void(frmClassNames3&, forms::Actions&)>& act) {
  auto dialog = forms::MakeForm<frmClassNames3>();
  dialog->theParameters(context);
  driver.OnModal("frmClassNames3", [&](forms::Form& f, forms::Actions& a) { act(static_cast<frmClassNames3&>(f), a); });
  dialog->Show(1);
}

TEST_F(Slope3DialogTest, ClassNamesEnableOkOnlyWhileAllAreFilledAndStoreThemAsTyped) {
  extension_->SetSlope3Name1("Canyons");
  extension_->SetSlope3Name2("Slopes");
  extension_->SetSlope3Name3("Ridges");
  const std::string longName(300, 'n');
  ShowClassNames(context_, *driver_, [&](frmClassNames3& d, forms::Actions& a) {
    EXPECT_EQ(d.Caption(), " Rename Classes:");
    EXPECT_EQ(d.txt1.Text(), "Canyons");
    EXPECT_EQ(d.txt3.Text(), "Ridges");
    EXPECT_TRUE(d.cmdYes.Enabled());
    // Each pass empties one box while the other two stay filled, so that box alone must disable
    // OK. Its text is put back at the end, or the next pass would start with a box still holding
    // "x".
    for (auto* box : {&d.txt1, &d.txt2, &d.txt3}) {
      const std::string kept = box->Text();
      a.SetText(*box, "");
      EXPECT_FALSE(d.cmdYes.Enabled()) << box->Name();
      a.Type(*box, "x");
      EXPECT_TRUE(d.cmdYes.Enabled()) << box->Name();
      a.SetText(*box, kept);
    }
    // Blanks only, a repeated name and a long one are all accepted unchanged.
    a.SetText(d.txt1, "   ");
    a.SetText(d.txt2, longName);
    a.SetText(d.txt3, longName);
    a.Press(d.cmdYes);
  });
  // The three blanks come back untrimmed and the 300 characters uncut.
  EXPECT_EQ(Remembered(*extension_), (Names{"   ", longName, longName}));
}

TEST_F(Slope3DialogTest, ClassNamesCancelAndCloseBoxStoreNothing) {
  // Stored once for both rounds: a name written by Cancel would also show up in the close-box
  // round.
  extension_->SetSlope3Name1("a");
  extension_->SetSlope3Name2("b");
  extension_->SetSlope3Name3("c");
  for (bool closeBox : {false, true}) {
    ShowClassNames(context_, *driver_, [&](frmClassNames3& d, forms::Actions& a) {
      a.SetText(d.txt2, "changed");
      if (closeBox)
        a.Close(d);
      else
        a.Press(d.cmdCancel);
    });
    EXPECT_EQ(Remembered(*extension_), (Names{"a", "b", "c"})) << closeBox;
  }
}

TEST_F(Slope3DialogTest, ResetClassNamesRebuildsLegendAndInstructionsFromWhatTheDialogStored) {
  Show([&](frmSlope3& d, forms::Actions& a) {
    // Registered before cmdReset is pressed, since the press opens the rename dialog and returns
    // only after it has closed. The checks after the press therefore see the rebuilt texts.
    driver_->OnModal("frmClassNames3", [&](forms::Form& f, forms::Actions& b) {
      auto& names = static_cast<frmClassNames3&>(f);
      EXPECT_EQ(names.txt1.Text(), "Canyons");  // stored when the 3-class dialog opened
      EXPECT_EQ(names.Owner(), &d);
      b.SetText(names.txt1, "Valley");
      b.SetText(names.txt3, "Crest");
      b.Press(names.cmdYes);
    });
    a.Press(d.cmdReset);
    EXPECT_TRUE(d.rtbClasses.Text().find("Class 1:  Valley") != std::string::npos) << d.rtbClasses.Text();
    EXPECT_TRUE(d.rtbClasses.Text().find("Class 3:  Crest") != std::string::npos);
    EXPECT_TRUE(d.txtMessage.Text().find("classified as \"Valley\"") != std::string::npos);
    EXPECT_TRUE(d.txtMessage.Text().find("classified as \"Crest\"") != std::string::npos);

    // Taken after the first rename, so the cancelled one must leave "Valley" and "Crest" in place,
    // not merely avoid "ignored".
    const std::string legend = d.rtbClasses.Text();
    driver_->OnModal("frmClassNames3", [&](forms::Form& f, forms::Actions& b) {
      b.SetText(static_cast<frmClassNames3&>(f).txt2, "ignored");
      b.Press(static_cast<frmClassNames3&>(f).cmdCancel);
    });
    a.Press(d.cmdReset);
    EXPECT_EQ(d.rtbClasses.Text(), legend);
    a.Close(d);
  });
  // "Slopes" is the default that neither rename stored over; the other two outlive closing the
  // 3-class dialog.
  EXPECT_EQ(Remembered(*extension_), (Names{"Valley", "Slopes", "Crest"}));
  // Zero means both registered handlers ran, so each press of cmdReset did open the rename dialog.
  EXPECT_EQ(driver_->PendingCount(), 0u);
}

}  // namespace
}  // namespace quarnel
