// What the 4- and 6-class dialogs do alike, run on both: the opening from the
// map and the shared settings, the legend and instructions following every
// threshold and name, renaming, the key filters, browse, manual, cancel,
// the close box and bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/forms/MessageBox.h"
#include "platform/forms/RichText.h"
#include "platform/host/analysis/Neighborhood.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Registry.h"
#include "platform/os/ShellOpen.h"
#include "tests/tools/slope_position/SlopeDialogSession.h"
#include "tools/slope_position/ClassNameSettings.h"

namespace quarnel {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

template <class Dialog>
class SlopeDialogs : public SlopeDialogSession {
 protected:
  static constexpr int kClasses = SlopeDialogName<Dialog>::classes;
  static constexpr const char* kForm = SlopeDialogName<Dialog>::form;
  static constexpr const char* kRenameForm = SlopeDialogName<Dialog>::renameForm;
  static constexpr ClassFamily kFamily = kClasses == 4 ? ClassFamily::Slope4 : ClassFamily::Slope6;

  void Show(const std::function<void(Dialog&, forms::Actions&)>& act) { SlopeDialogSession::Show<Dialog>(act); }
  std::string StoredName(int k) { return StoredClassName(*extension_, kFamily, k); }
  // The dialog's own result property.
  bool Stored() {
    if constexpr (kClasses == 4)
      return extension_->frmSlope4Return() != nullptr;
    else
      return extension_->frmSlope6Return() != nullptr;
  }
  // The dialog's stored request, as the TPI members it opens with.
  std::shared_ptr<TPIRequest> Request() {
    if constexpr (kClasses == 4)
      return extension_->frmSlope4Return();
    else
      return extension_->frmSlope6Return();
  }
  // The threshold boxes in the order OK checks them: A, B, (C, D,) S.
  std::vector<forms::TextBox*> Thresholds(Dialog& d) {
    std::vector<forms::TextBox*> boxes{&d.txtThreshA, &d.txtThreshB};
    if constexpr (kClasses == 6) {
      boxes.push_back(&d.txtThreshC);
      boxes.push_back(&d.txtThreshD);
    }
    boxes.push_back(&d.txtThreshS);
    return boxes;
  }
};

using Dialogs = ::testing::Types<frmSlope4, frmSlope6>;
TYPED_TEST_SUITE(SlopeDialogs, Dialogs);

TYPED_TEST(SlopeDialogs, OpensFromTheMapAndTheSettingsItSharesWithTheOtherTerrainDialogs) {
  auto& ext = *this->extension_;
  std::filesystem::create_directory(this->dir_ / "out");
  std::filesystem::create_directory(this->dir_ / (this->kClasses == 4 ? "out/Slope_4.tif" : "out/Slope_6.tif"));
  ext.SetDirectoryPath(this->dir_ / "out/");
  ext.SetOutputFormat(2);
  ext.SetTPIType(2);
  ext.SetTPIShape(2);
  ext.SetTPISizeUnits(1);
  ext.SetTPINbrhoodParam1(4);
  ext.SetTPINbrhoodParam2(9.5);
  ext.SetTPINbrhoodParam3(-3);
  ext.SetExcludeIfAnyNull(true);
  StoreSplit(ext, this->kFamily, 'A', -1.25);
  StoreSplit(ext, this->kFamily, 'S', 12);
  StoreClassName(ext, this->kFamily, 2, "Benches");
  ext.SetShouldContinue(true);
  this->SelectLayer("img3");
  this->Show([&](TypeParam& d, forms::Actions& a) {
    std::vector<std::string> entries;
    for (int i = 0; i < d.cbxLayers.ListCount(); ++i) entries.push_back(d.cbxLayers.List(i));
    EXPECT_EQ(entries, (std::vector<std::string>{"dem", "img3 [Band 1]", "img3 [Band 2]", "img3 [Band 3]", "fine"}));
    EXPECT_EQ(d.cbxLayers.ListIndex(), 3);
    EXPECT_EQ(d.cbxFormat.Text(), "TIFF File");
    // A folder of the proposed name counts as taken.
    EXPECT_EQ(d.txtOutput.Text(), this->dir_ / (this->kClasses == 4 ? "out/Slope_4_2.tif" : "out/Slope_6_2.tif"));
    EXPECT_EQ(d.cbxTPIOption.Text(), "Standardized TPI");
    EXPECT_EQ(d.cbxNbrHoodType.Text(), "Annulus");
    EXPECT_EQ(d.lblParam1.Caption(), "Inner Radius =");
    EXPECT_TRUE(d.txtNbr2.Visible());
    EXPECT_FALSE(d.txtNbr3.Visible());
    EXPECT_EQ(d.cbxSizeUnits.Text(), "DEM Horizontal Units");
    EXPECT_EQ(d.txtNbr1.Text(), "4");
    EXPECT_EQ(d.txtNbr2.Text(), "9.5");
    EXPECT_EQ(d.txtNbr3.Text(), "");  // a negative size is not shown
    EXPECT_EQ(d.chkNull.Value(), 1);
    EXPECT_EQ(d.txtThreshA.Text(), "-1.25");
    EXPECT_EQ(d.txtThreshB.Text(), "0");
    EXPECT_EQ(d.txtThreshS.Text(), "12");
    EXPECT_TRUE(Has(d.rtbClasses.Text(), "Class 2:  Benches")) << d.rtbClasses.Text();
    EXPECT_TRUE(Has(d.rtbClasses.Text(), "TPI <= [-1.25] units"));
    EXPECT_TRUE(Has(d.rtbClasses.Text(), "Slope <= [12] degrees"));
    EXPECT_TRUE(Has(d.txtMessage.Text(), "\"Benches\""));
    EXPECT_TRUE(d.cmdOK.Enabled());
    a.Close(d);
  });
  EXPECT_FALSE(ext.ShouldContinue());
  EXPECT_FALSE(this->Stored());
  EXPECT_EQ(this->StoredName(2), "Benches");
}

TYPED_TEST(SlopeDialogs, OpensOnAFreshDocumentWithDefaultsAndStoresTheDefaultNames) {
  const auto tpi = std::make_shared<TPIRequest>();
  this->extension_->SetfrmTPIReturn(tpi);
  this->Show([&](TypeParam& d, forms::Actions& a) {
    EXPECT_EQ(d.cbxLayers.ListIndex(), 0);  // nothing selected
    EXPECT_EQ(d.cbxFormat.Text(), "ESRI GRID");
    EXPECT_EQ(d.txtOutput.Text(), this->dir_ / (this->kClasses == 4 ? "Slope_4" : "Slope_6"));
    EXPECT_EQ(d.cbxNbrHoodType.Text(), "Circle");
    EXPECT_EQ(d.lblParam1.Caption(), "Radius =");
    EXPECT_FALSE(d.txtNbr2.Visible());
    EXPECT_EQ(d.cbxSizeUnits.Text(), "Cells");
    EXPECT_EQ(d.chkNull.Value(), 0);
    for (auto* box : this->Thresholds(d)) EXPECT_EQ(box->Text(), "0") << box->Name();
    EXPECT_FALSE(Has(d.rtbClasses.Text(), "[A]"));
    EXPECT_FALSE(Has(d.rtbClasses.Text(), "[S]"));
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Type(d.txtNbr1, "3");
    EXPECT_TRUE(d.cmdOK.Enabled());
    a.Press(d.cmdCancel);
  });
  EXPECT_EQ(this->StoredName(1), this->kClasses == 4 ? "Canyons" : "Valleys");
  EXPECT_EQ(this->StoredName(this->kClasses), "Ridges");
  EXPECT_FALSE(this->extension_->ShouldContinue());
  EXPECT_FALSE(this->Stored());
  // The 4-class dialog clears the TPI tool's request when it opens.
  EXPECT_EQ(this->extension_->frmTPIReturn() == nullptr, this->kClasses == 4);
}

TYPED_TEST(SlopeDialogs, LegendAndInstructionsFollowEveryThresholdAndName) {
  StoreClassName(*this->extension_, this->kFamily, 1, "Pit {\\}");
  StoreClassName(*this->extension_, this->kFamily, 2, "Bench [A]");
  this->Show([&](TypeParam& d, forms::Actions& a) {
    const char letters[] = {'A', 'B', 'C', 'D', 'S'};
    const auto boxes = this->Thresholds(d);
    for (size_t i = 0; i < boxes.size(); ++i) {
      const char letter = boxes[i] == &d.txtThreshS ? 'S' : letters[i];
      const std::string value = std::to_string(i + 1) + ".5";
      a.SetText(*boxes[i], value);
      EXPECT_TRUE(Has(d.rtbClasses.Text(), "[" + value + "]")) << letter;
      // A text that is no number keeps the last number in the legend.
      a.SetText(*boxes[i], "-");
      EXPECT_TRUE(Has(d.rtbClasses.Text(), "[" + value + "]")) << letter;
    }
    // The names are escaped in the rich text: the legend still reads to its
    // end, and "[A]" in a name shows the value.
    const std::string legend = d.rtbClasses.Text();
    EXPECT_TRUE(Has(legend, "Class 1:  Pit {\\}")) << legend;
    EXPECT_TRUE(Has(legend, "Class 2:  Bench [1.5]")) << legend;
    EXPECT_TRUE(Has(legend, "Class " + std::to_string(this->kClasses) + ":  Ridges")) << legend;
    EXPECT_TRUE(Has(d.txtMessage.Text(), "\"Pit {\\}\""));

    // Class 1 named like the last class: the instructions then name the last
    // class twice, the legend keeps class 1's name.
    this->driver_->OnModal(this->kRenameForm, [&](forms::Form& f, forms::Actions& b) {
      b.SetText(forms::Actions::Find(f, "txt1"), "Ridges");
      b.Press(forms::Actions::Find(f, "cmdYes"));
    });
    a.Press(d.cmdReset);
    EXPECT_TRUE(Has(d.rtbClasses.Text(), "Class 1:  Ridges"));
    this->driver_->OnModal(this->kRenameForm, [&](forms::Form& f, forms::Actions& b) {
      const std::string last = "txt" + std::to_string(this->kClasses);
      b.SetText(forms::Actions::Find(f, last), "Crest");
      b.Press(forms::Actions::Find(f, "cmdYes"));
    });
    a.Press(d.cmdReset);
    const std::string message = d.txtMessage.Text();
    EXPECT_FALSE(Has(message, "\"Ridges\"")) << message;
    const size_t first = message.find("\"Crest\"");
    ASSERT_NE(first, std::string::npos) << message;
    EXPECT_NE(message.find("\"Crest\"", first + 1), std::string::npos) << message;
    EXPECT_TRUE(Has(d.rtbClasses.Text(), "Class 1:  Ridges"));

    // Cancel and the close box of the rename dialog: the names are read
    // again, unchanged.
    const std::string kept = d.rtbClasses.TextRTF();
    for (bool closeBox : {false, true}) {
      this->driver_->OnModal(this->kRenameForm, [&](forms::Form& f, forms::Actions& b) {
        b.SetText(forms::Actions::Find(f, "txt1"), "ignored");
        if (closeBox)
          b.Close(f);
        else
          b.Press(forms::Actions::Find(f, "cmdCancel"));
      });
      a.Press(d.cmdReset);
      EXPECT_EQ(d.rtbClasses.TextRTF(), kept);
    }
    a.Press(d.cmdCancel);
  });
  // Renamed classes are stored at once and outlive a Cancel of the dialog.
  EXPECT_EQ(this->StoredName(1), "Ridges");
  EXPECT_EQ(this->StoredName(this->kClasses), "Crest");
  EXPECT_EQ(this->driver_->PendingCount(), 0u);
  EXPECT_TRUE(this->ErrorReports().empty());
}

TYPED_TEST(SlopeDialogs, TpiBreaksTakeSignedRealsAndTheSlopeOnlyPositiveOnes) {
  this->Show([&](TypeParam& d, forms::Actions& a) {
    for (auto* box : this->Thresholds(d)) {
      const bool slope = box == &d.txtThreshS;
      a.SetText(*box, "2");
      a.Type(*box, "-");  // toggles a leading minus sign, wherever the caret is
      EXPECT_EQ(box->Text(), slope ? "2" : "-2") << box->Name();
      box->SetSelStart(static_cast<int32_t>(box->Text().size()));
      a.Type(*box, "x,.5.");  // letters, "," and a second "." stay out
      EXPECT_EQ(box->Text(), slope ? "2.5" : "-2.5") << box->Name();
    }
    a.Close(d);
  });
}

TYPED_TEST(SlopeDialogs, BrowseManualCancelAndTheCloseBox) {
  host::FileGeodatabaseWorkspaceFactory().Create(this->dir_.path(), "store.gdb", nullptr, 0);
  std::vector<std::string> opened;
  os::SetShellOpener([&](const std::string& target, const std::string&) {
    opened.push_back(target);
    return true;
  });
  this->Show([&](TypeParam& d, forms::Actions& a) {
    a.Pick(d.cbxFormat, "TIFF File");
    forms::BrowseAnswer answer;
    answer.confirmed = true;
    answer.location = this->dir_.path();
    answer.name = "result.tif";
    this->driver_->ExpectBrowse(answer);
    a.Press(d.cmdGetWorkspace);
    EXPECT_EQ(d.txtOutput.Text(), this->dir_ / "result");
    EXPECT_EQ(d.cbxFormat.Text(), "TIFF File");
    answer.location = this->dir_ / "store.gdb";
    answer.name = "classes";
    this->driver_->ExpectBrowse(answer);
    a.Press(d.cmdGetWorkspace);
    EXPECT_EQ(d.txtOutput.Text(), this->dir_ / "store.gdb/classes");
    EXPECT_EQ(d.cbxFormat.Text(), "ESRI GRID");
    this->driver_->ExpectBrowse(forms::BrowseAnswer{});
    a.Press(d.cmdGetWorkspace);
    EXPECT_EQ(d.txtOutput.Text(), this->dir_ / "store.gdb/classes");
    // Each browse starts in the output folder while that folder is there.
    std::filesystem::remove_all(this->dir_ / "store.gdb");
    this->driver_->ExpectBrowse(forms::BrowseAnswer{});
    a.Press(d.cmdGetWorkspace);
    const auto& browses = this->driver_->BrowseRequests();
    ASSERT_EQ(browses.size(), 4u);
    EXPECT_EQ(browses[0].startingLocation, this->dir_.path());
    EXPECT_EQ(browses[1].startingLocation, this->dir_.path());
    EXPECT_EQ(browses[2].startingLocation, this->dir_ / "store.gdb");
    EXPECT_EQ(browses[3].startingLocation, "");
    a.Press(d.cmdManual);
    a.Close(d);
  });
  os::SetShellOpener({});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(Has(opened[0], "docs/Brimwold_Tools.pdf")) << opened[0];
  EXPECT_FALSE(this->extension_->ShouldContinue());
  EXPECT_FALSE(this->Stored());
  EXPECT_EQ(this->driver_->PendingCount(), 0u);
}

// A layer text or shape typed into the editable lists matches no entry:
// the shape disables OK at the next check, the layer is reported as an error
// when OK runs, and nothing is written.
TYPED_TEST(SlopeDialogs, TypedTextThatMatchesNoEntry) {
  this->Show([&](TypeParam& d, forms::Actions& a) {
    a.SetText(d.txtNbr1, "2");
    int value = 1;
    for (auto* box : this->Thresholds(d)) a.SetText(*box, std::to_string(value++));
    a.SetText(d.cbxNbrHoodType, "circle");
    a.Check(d.chkNull, true);
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.SetText(d.cbxNbrHoodType, "Circle");
    a.Check(d.chkNull, false);
    ASSERT_TRUE(d.cmdOK.Enabled());
    a.SetText(d.cbxLayers, "no such layer");
    a.Press(d.cmdOK);
    ASSERT_EQ(this->ErrorReports().size(), 1u);
    EXPECT_TRUE(Has(this->ErrorReports()[0], std::string("cmdOK_Click ") + this->kForm)) << this->ErrorReports()[0];
    EXPECT_TRUE(d.Visible());
    a.Close(d);
  });
  EXPECT_EQ(this->extension_->TPIType(), 0);
  EXPECT_FALSE(this->extension_->ShouldContinue());
  EXPECT_FALSE(this->Stored());
}

// A shape typed into the list that names none of the four runs nothing until
// OK: OK then checks no size, goes on with a neighbourhood as created and an
// empty description, and remembers no size.
TYPED_TEST(SlopeDialogs, AShapeTextThatNamesNoShapeGoesOnWithAnEmptyDescription) {
  this->extension_->SetTPINbrhoodParam1(7);
  this->Show([&](TypeParam& d, forms::Actions& a) {
    a.SetText(d.txtNbr1, "2");
    int value = 1;
    for (auto* box : this->Thresholds(d)) a.SetText(*box, std::to_string(value++));
    ASSERT_TRUE(d.cmdOK.Enabled());
    a.SetText(d.cbxNbrHoodType, "Hexagon");
    EXPECT_TRUE(d.cmdOK.Enabled());
    a.Press(d.cmdOK);
  });
  EXPECT_TRUE(this->ErrorReports().empty()) << this->ErrorReports().front();
  EXPECT_TRUE(this->driver_->MessageBoxes().empty());
  ASSERT_TRUE(this->extension_->ShouldContinue());
  const std::shared_ptr<TPIRequest> request = this->Request();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->NeighborhoodDescription, "");
  ASSERT_TRUE(request->Neighborhood);
  EXPECT_EQ(request->Neighborhood->Shape(), 0);
  EXPECT_EQ(this->extension_->TPINbrhoodParam1(), 7);
  EXPECT_EQ(this->extension_->TPIShape(), -1);
}

// OK asks the host version for every output folder: one that cannot be
// read is reported and OK goes on, so a plain folder is accepted and a
// geodatabase folder then meets "Invalid Workspace Specified:".
TYPED_TEST(SlopeDialogs, AnUnreadableHostVersionIsReportedForAPlainFolderToo) {
  std::filesystem::create_directory(this->dir_ / "out.gdb");
  os::Registry::Instance().Remove("HKEY_LOCAL_MACHINE", "Software\\ESRI\\ArcGIS", "RealVersion");
  this->Show([&](TypeParam& d, forms::Actions& a) {
    a.SetText(d.txtNbr1, "2");
    int value = 1;
    for (auto* box : this->Thresholds(d)) a.SetText(*box, std::to_string(value++));
    a.SetText(d.txtOutput, this->dir_ / "out.gdb/classes");
    this->driver_->ExpectMessageBox(forms::vbOK, "Invalid Workspace Specified:");
    a.Press(d.cmdOK);
    ASSERT_EQ(this->ErrorReports().size(), 1u);
    a.SetText(d.txtOutput, this->dir_ / "classes");
    a.Press(d.cmdOK);
  });
  os::Registry::Instance().Reseed();
  ASSERT_EQ(this->ErrorReports().size(), 2u);
  EXPECT_TRUE(Has(this->ErrorReports()[1], "ReturnArcGISVersionAlt")) << this->ErrorReports()[1];
  EXPECT_TRUE(this->extension_->ShouldContinue());
  EXPECT_TRUE(this->Stored());
}

// A map without raster layers: the layer list stays empty and OK disabled.
class EmptyMap : public TerrainDialogSession {
 protected:
  void SetUp() override { OpenMap({}); }
};

TEST_F(EmptyMap, TheSlopeDialogsListNoLayerAndKeepOkDisabled) {
  auto check = [&](SlopeParameterDialog& d, forms::Actions& a) {
    EXPECT_EQ(d.cbxLayers.ListCount(), 0);
    a.SetText(d.txtNbr1, "3");
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Close(d);
  };
  ShowDialog<frmSlope4>("frmSlope4", [&](frmSlope4& d, forms::Actions& a) { check(d, a); });
  ShowDialog<frmSlope6>("frmSlope6", [&](frmSlope6& d, forms::Actions& a) { check(d, a); });
  EXPECT_TRUE(ErrorReports().empty());
}

}  // namespace
}  // namespace quarnel
