// A raster tool's input written anew by another program while the host
// holds the document, as in a `gui` window that stays open: a run started
// afterwards reads the file as it is then; a file put in place during the
// run fails the run, naming the change, and leaves no output. A regenerated
// DEM once failed every later run with "was replaced" until the document was
// reopened, and the tools' own reader reopened the input by its path without
// comparing it with the file the layer had opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/raster_tools/RasterToolDialogSession.h"
#include "tools/raster_tools/frmInvertRaster.h"
#include "ui/report/frmReportDialog.h"

namespace quarnel {
namespace {

class ReplacedInput : public RasterToolDialogSession {
 protected:
  // values.tif written anew with every cell `value`, renamed over the old one.
  void Regenerate(float value) {
    fixtures::RasterSpec spec;
    spec.width = 4;
    spec.height = 3;
    fixtures::WriteFloatTiff(dir_ / "new.tif", spec, std::vector<float>(12, value));
    ASSERT_EQ(std::rename((dir_ / "new.tif").c_str(), (dir_ / "values.tif").c_str()), 0);
  }
  // Runs invert on "values" (plus 2) into `output` through the host's
  // dispatch; `beforeOK` runs with the dialog filled in. The report shown.
  std::string Invert(const std::string& output, const std::function<void()>& beforeOK = {}) {
    std::string report;
    driver_->OnModal("frmInvertRaster", [&](forms::Form& f, forms::Actions& a) {
      auto& d = static_cast<frmInvertRaster&>(f);
      a.Pick(d.cbxLayers, "values");
      a.SetText(d.txtAdd, "2");
      a.Pick(d.cbxFormat, "TIFF File");
      a.SetText(d.txtOutput, output);
      if (beforeOK) beforeOK();
      a.Press(d.cmdOK);
    });
    driver_->OnModal("frmReportDialog", [&](forms::Form& f, forms::Actions& a) {
      report = static_cast<frmReportDialog&>(f).txtReport.Text();
      a.Press(static_cast<frmReportDialog&>(f).cmdOK);
    });
    EXPECT_TRUE(application_->RunCommand("Quarnel.cmdInvert"));
    return report;
  }
};

TEST_F(ReplacedInput, ARunReadsTheFileAsItIsWhenItStartsAndFailsOnAChangeDuringIt) {
  ASSERT_NE(Invert(dir_ / "first.tif").find("Function Complete"), std::string::npos);
  EXPECT_EQ(fixtures::ReadBand(dir_ / "first.tif"), std::vector<double>(12, 0.25));

  Regenerate(3.0f);
  const std::string second = Invert(dir_ / "second.tif");
  EXPECT_NE(second.find("Function Complete"), std::string::npos) << second;
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_EQ(fixtures::ReadBand(dir_ / "second.tif"), std::vector<double>(12, static_cast<double>(0.2f)));

  Invert(dir_ / "third.tif", [&] { Regenerate(5.0f); });
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_NE(ErrorReports()[0].find("\"" + dir_ / "values.tif" + "\" was replaced while it was being read"),
            std::string::npos)
      << ErrorReports()[0];
  EXPECT_FALSE(std::filesystem::exists(dir_ / "third.tif"));
  EXPECT_EQ(driver_->PendingCount(), 0u);
}

}  // namespace
}  // namespace quarnel
