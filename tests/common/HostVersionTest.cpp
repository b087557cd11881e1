/*
 * Checks how the ArcGIS version is read from the registry and turned into the small number that
 * the tools compare, along with the version 9.2 browse filter and the building of a registry key.
 * The version tests write a text into the registry, call the readers, and restore the registry
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/HostVersion.h"
#include "platform/host/app/BrowseDialog.h"
#include "platform/os/Registry.h"
#include "tests/common/CommonTestSupport.h"

namespace quarnel {
namespace {

constexpr const char* kHive = "HKEY_LOCAL_MACHINE";
constexpr const char* kKey = "Software\\ESRI\\ArcGIS";

// The registry is shared between tests, so its starting content is put back before the base
// fixture is torn down.
class HostVersion : public testing::WithDriver {
 protected:
  void TearDown() override {
    os::Registry::Instance().Reseed();
    WithDriver::TearDown();
  }
  static void SetVersion(const std::string& text) {
    os::Registry::Instance().SetString(kHive, kKey, "RealVersion", text);
  }
};

// Major version 10 gives 4 whatever follows, so 10.2.2 and a bare 10 agree. Otherwise the part
// after the first point is the number: 9.3.1 gives 3, and 11.2 gives 2. A bare 9 gives 1.
TEST_F(HostVersion, TurnsTheVersionTextIntoTheNumberTheToolsCompare) {
  struct Case {
    std::string text;
    int32_t number;
    bool isVersion10;
  } cases[] = {
      {"9.0", 0, false},  {"9.1", 1, false},  {"9.2", 2, false},   {"9.3", 3, false}, {"9.3.1", 3, false},
      {"10.0", 4, true},  {"10.1", 4, true},  {"10.2.2", 4, true}, {"10", 4, true},   {"9", 1, false},
      {"11.2", 2, false}, {" 10.1", 4, true}, {"10.", 4, true},
  };
  for (const Case& c : cases) {
    SetVersion(c.text);
    ASSERT_TRUE(driver->ErrorReports().empty()) << c.text;
    EXPECT_EQ(ReturnArcGISVersion(), c.text);
    EXPECT_EQ(ReturnArcGISVersionAlt(), c.number) << c.text;
    EXPECT_EQ(IsVersion10(), c.isVersion10) << c.text;
  }
}

TEST_F(HostVersion, AMissingValueGivesTheFailureText) {
  os::Registry::Instance().Remove(kHive, kKey, "RealVersion");
  EXPECT_EQ(ReturnArcGISVersion(), "Unable to determine ArcGIS Version!");
  EXPECT_FALSE(IsVersion10());
  // This has to be checked before the next call, which adds a report of its own.
  EXPECT_TRUE(driver->ErrorReports().empty());
  EXPECT_EQ(ReturnArcGISVersionAlt(), 0);  // the failure text is no number
  ASSERT_EQ(driver->ErrorReports().size(), 1u);
  EXPECT_NE(driver->ErrorReports()[0].find("Type mismatch"), std::string::npos);
}

// Nothing after the point cannot be read as a number for version 9, whereas "10." passes above.
TEST_F(HostVersion, AnEmptyMinorPartIsAReportedError) {
  SetVersion("9.");
  EXPECT_EQ(ReturnArcGISVersionAlt(), 0);
  EXPECT_EQ(driver->ErrorReports().size(), 1u);
}

TEST(AddVersion92Filter, AddsTheFilterWithTheCallersDefaultFlag) {
  host::BrowseDialog dialog;
  dialog.Filters()->AddFilter(std::make_shared<host::RasterSaveFilter>(), true);
  AddVersion92Filter(dialog.Filters(), false);
  ASSERT_EQ(dialog.Filters()->Filters().size(), 2u);
  EXPECT_EQ(dialog.Filters()->Filters()[0]->Name(), "RasterSaveFilter");
  EXPECT_EQ(dialog.Filters()->Filters()[1]->Name(), "Version92BrowseFilter");
  // A missing filter collection throws to the caller instead of being reported.
  EXPECT_THROW(AddVersion92Filter(nullptr, false), host::Error);
}

TEST(SubKey, BuildsTheRegistryKey) {
  // An empty last part adds no trailing backslash.
  EXPECT_EQ(SubKey("ESRI", "ArcGIS", ""), "Software\\ESRI\\ArcGIS");
  EXPECT_EQ(SubKey("ESRI", "ArcGIS", "Settings"), "Software\\ESRI\\ArcGIS\\Settings");
}

}  // namespace
}  // namespace quarnel
