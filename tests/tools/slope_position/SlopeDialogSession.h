#pragma once
// A map document for the 4- and 6-class dialogs: a single-band DEM "dem"
// with 30 x 30 m cells, a three-band layer "img3" with 10 x 20 m cells and a
// DEM "fine" with 10 x 10 m cells, opened by the host under the test driver.

#include <functional>
#include <string>
#include <vector>

#include "platform/forms/MessageBox.h"
#include "platform/forms/TestDriver.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/tools/support/TerrainDialogSession.h"
#include "tools/slope_position/frmSlope4.h"
#include "tools/slope_position/frmSlope6.h"

namespace quarnel {

template <class Dialog>
struct SlopeDialogName;
template <>
struct SlopeDialogName<frmSlope4> {
  static constexpr const char* form = "frmSlope4";
  static constexpr const char* renameForm = "frmClassNames4";
  static constexpr int classes = 4;
};
template <>
struct SlopeDialogName<frmSlope6> {
  static constexpr const char* form = "frmSlope6";
  static constexpr const char* renameForm = "frmClassNames6";
  static constexpr int classes = 6;
};

class SlopeDialogSession : public TerrainDialogSession {
 protected:
  void SetUp() override {
    fixtures::RasterSpec spec;
    spec.width = 6;
    spec.height = 5;
    spec.geotransform = {500000, 30, 0, 4000000, 0, -30};
    fixtures::WriteFloatTiff(dir_ / "dem.tif", spec, std::vector<float>(30, 100.0f));
    spec.geotransform = {500000, 10, 0, 4000000, 0, -20};
    spec.bands = 3;
    fixtures::WriteFloatTiff(dir_ / "img3.tif", spec, std::vector<float>(90, 5.0f));
    spec.geotransform = {500000, 10, 0, 4000000, 0, -10};
    spec.bands = 1;
    fixtures::WriteFloatTiff(dir_ / "fine.tif", spec, std::vector<float>(30, 7.0f));
    OpenMap({"dem.tif", "img3.tif", "fine.tif"});
  }

  // The map's layer of that name, selected in the table of contents.
  void SelectLayer(const std::string& name) {
    for (const auto& layer : context_.Document->FocusMap()->Layers(true))
      if (layer->Name() == name) context_.Document->SetSelectedItem(layer);
  }

  // Presses OK and expects a refusal: the last message box's caption and
  // whole text, and the box that gets the focus; the dialog stays open and
  // hands nothing on.
  void ExpectRefusal(SlopeParameterDialog& d, forms::Actions& a, const std::string& caption, const std::string& text,
                     const std::string& focus, int answer = forms::vbOK) {
    SCOPED_TRACE(caption);
    const size_t before = driver_->MessageBoxes().size();
    driver_->ExpectMessageBox(answer, caption);
    a.Press(d.cmdOK);
    ASSERT_GT(driver_->MessageBoxes().size(), before);
    EXPECT_EQ(driver_->MessageBoxes().back().title, caption);
    EXPECT_EQ(driver_->MessageBoxes().back().prompt, text);
    ASSERT_NE(d.ActiveControl(), nullptr);
    EXPECT_EQ(d.ActiveControl()->Name(), focus);
    EXPECT_TRUE(d.Visible());
    EXPECT_FALSE(extension_->ShouldContinue());
    EXPECT_FALSE(extension_->frmSlope4Return());
    EXPECT_FALSE(extension_->frmSlope6Return());
  }

  // Shows a fresh dialog of the kind; `act` plays the user.
  template <class Dialog>
  void Show(const std::function<void(Dialog&, forms::Actions&)>& act) {
    ShowDialog<Dialog>(SlopeDialogName<Dialog>::form, act);
  }
};

}  // namespace quarnel
