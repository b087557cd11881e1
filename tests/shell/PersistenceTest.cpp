/*
 * Pins down the stream in which clsExtension stores its settings: 100 values in a fixed order,
 * each of a fixed kind. kKinds describes the layout, ValueAt makes a test value for a position,
 * StreamWith builds a whole stream from these, and Saved returns what an extension writes. The
 * tests load such streams, save again and compare position by position, also when a read fails
 * half-way. Positions count from 1, so position p is found at index p - 1.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ErrorHandling.h"
#include "platform/forms/Driver.h"
#include "platform/forms/TestDriver.h"
#include "platform/host/app/VariantStream.h"
#include "shell/clsExtension.h"

namespace {

using host::Variant;
using host::VarType;
using quarnel::clsExtension;

// The kind of each stream position, 1 to 100: I Long, S String, D Double,
// B Boolean.
const std::string kKinds =
    "ISSSIIBDBIIIIDDD"        // 1-16: version, workspace, formats, invert, density, TPI
    "IIIDDDDDBSSS"            // 17-28: 3-class block
    "IIIDDDDDDBSSSS"          // 29-42: 4-class block
    "IIIDDDDDDDDBSSSSSS"      // 43-60: 6-class block
    "IIIDDDDDDDDBSSSSSSSSSS"  // 61-82: 10-class landform block
    "BBBBISBIBSDDSIBISD";     // 83-100

// Any letter other than I, S and D counts as Boolean, so a mistyped letter in kKinds is not
// noticed here.
VarType TypeOf(char kind) {
  switch (kind) {
    case 'I':
      return VarType::I4;
    case 'S':
      return VarType::BSTR;
    case 'D':
      return VarType::R8;
    default:
      return VarType::Bool;
  }
}

// A distinct value for every position; `seed` tells two streams apart.
Variant ValueAt(int position, int seed) {
  // Valid for positions 1 to 100 only; there is no range check.
  char kind = kKinds[static_cast<size_t>(position - 1)];
  switch (kind) {
    case 'I':
      // Position 5 with seed 3 gives -5003, position 98 gives 98003. Seeds below 1000 keep the
      // positions apart, and the changing sign brings in negative values.
      return Variant(int32_t{(position % 2 ? -1 : 1) * (position * 1000 + seed)});
    case 'S':
      // One string is empty, to show that an empty value keeps its place in the stream. This
      // position is therefore the same for every seed.
      if (position == 27) return Variant(std::string());
      return Variant("v" + std::to_string(position) + "/" + std::to_string(seed) + " \xC3\xA9");
    case 'D':
      // Position 8 with seed 3 gives about 8.554. Dividing by 7 leaves a fraction with no short
      // form, so a loss of precision on the way would show.
      return Variant((position % 2 ? -1.0 : 1.0) * (position + seed / 7.0 + 0.125));
    default:
      // Neighbouring positions get opposite values, and so does the same position under seeds 1
      // and 2.
      return Variant((position + seed) % 2 == 0);
  }
}

host::VariantStream StreamWith(int seed, int count = 100) {
  std::vector<Variant> values;
  for (int position = 1; position <= count; ++position) values.push_back(ValueAt(position, seed));
  // Position 1 is the version. Save writes 1 there whatever was loaded, so a generated value would
  // break the comparison after a round trip. The line needs a count of at least 1.
  values[0] = Variant(int32_t{1});
  return host::VariantStream(values);
}

std::vector<Variant> Saved(clsExtension& extension) {
  host::VariantStream stream;
  extension.Save(stream);
  return stream.Values();
}

class PersistenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A new driver for each test, so its list of error reports starts empty.
    driver_ = std::make_shared<forms::TestDriver>();
    forms::SetDriver(driver_);
    // With no host dialog registered, the library's reports reach the test driver, where the tests
    // read them.
    quarnel::SetErrorDialogRegistry(nullptr);
  }
  void TearDown() override {
    quarnel::SetErrorDialogRegistry(nullptr);
    // The driver setting outlasts the fixture, so it is taken back for the tests that follow.
    forms::SetDriver(nullptr);
  }
  std::shared_ptr<forms::TestDriver> driver_;
};

TEST_F(PersistenceTest, NewObjectSavesVersionOneThenEmptyValuesOfTheFixedKinds) {
  // Guards every later use of kKinds by position: one letter too few or too many would shift all
  // the kinds after it.
  ASSERT_EQ(kKinds.size(), 100u);
  clsExtension extension;
  std::vector<Variant> values = Saved(extension);
  ASSERT_EQ(values.size(), 100u);
  EXPECT_EQ(extension.ExtensionVersion(), 1);
  EXPECT_EQ(values[0], Variant(int32_t{1}));
  for (int position = 2; position <= 100; ++position) {
    const Variant& value = values[static_cast<size_t>(position - 1)];
    ASSERT_EQ(value.Type(), TypeOf(kKinds[static_cast<size_t>(position - 1)])) << position;
    if (value.Type() == VarType::BSTR)
      EXPECT_EQ(value.ToString(), "") << position;
    else
      EXPECT_EQ(value.ToDouble(), 0.0) << position;
  }
  EXPECT_TRUE(driver_->ErrorReports().empty());
}

TEST_F(PersistenceTest, RoundTripRestoresEveryValueInOrder) {
  host::VariantStream original = StreamWith(3);
  clsExtension first;
  first.Load(original);
  std::vector<Variant> saved = Saved(first);
  ASSERT_EQ(saved.size(), 100u);
  for (size_t i = 0; i < saved.size(); ++i) {
    // The kind is checked apart from the value, so that a number saved as another kind is reported
    // as such.
    EXPECT_EQ(saved[i].Type(), original.Values()[i].Type()) << i + 1;
    EXPECT_EQ(saved[i], original.Values()[i]) << i + 1;
  }

  host::VariantStream again(saved);
  clsExtension second;
  second.Load(again);
  // A round trip alone would still pass if Load and Save swapped the same two positions. The
  // property checks that follow catch this, as they tie single getters to stream positions.
  EXPECT_EQ(Saved(second), saved);

  // Where the stream order differs from the property order, and the block
  // edges: each value lands in its own property.
  EXPECT_EQ(second.DirectoryType(), ValueAt(2, 3).ToString());
  EXPECT_EQ(second.RasterWorkspacePath(), ValueAt(4, 3).ToString());
  EXPECT_EQ(second.OutputFormat(), ValueAt(5, 3).ToInt32());
  EXPECT_EQ(second.TPINbrhoodParam3(), ValueAt(16, 3).ToDouble());
  EXPECT_EQ(second.Slope3TPIType(), ValueAt(17, 3).ToInt32());
  // Position 27, the one empty string in the generated stream.
  EXPECT_EQ(second.Slope3Name2(), "");
  EXPECT_EQ(second.Slope4SplitS(), ValueAt(37, 3).ToDouble());
  EXPECT_EQ(second.Slope6Name6(), ValueAt(60, 3).ToString());
  EXPECT_EQ(second.Landform10Name10(), ValueAt(82, 3).ToString());
  EXPECT_EQ(second.ProgressDialogSetExpanded(), ValueAt(83, 3).ToBool());
  EXPECT_EQ(second.ProgressDialogAutoClose(), ValueAt(84, 3).ToBool());
  // With seed 3, position 83 gives 86, which is even and so True, and position 84 gives 87 and so
  // False. Had both been equal, a swap of the two would go unseen.
  EXPECT_NE(second.ProgressDialogSetExpanded(), second.ProgressDialogAutoClose());
  EXPECT_EQ(second.UseExactCellValue(), ValueAt(85, 3).ToBool());
  EXPECT_EQ(second.UseInterpCellValue(), ValueAt(86, 3).ToBool());
  EXPECT_EQ(second.frmMahalOutputChoice(), ValueAt(87, 3).ToInt32());
  EXPECT_EQ(second.Folder_Export_Location(), ValueAt(88, 3).ToString());
  EXPECT_EQ(second.RasterExportClip(), ValueAt(89, 3).ToBool());
  EXPECT_EQ(second.RasterExportFormat(), ValueAt(90, 3).ToInt32());
  EXPECT_EQ(second.frmImportStep4FuzzinessThreshold(), ValueAt(93, 3).ToDouble());
  EXPECT_EQ(second.frmImportStep4FuzzinessParam(), ValueAt(94, 3).ToDouble());
  EXPECT_EQ(second.frmTerminiThreshold(), ValueAt(98, 3).ToInt32());
  EXPECT_EQ(second.frmTerminiFolderPath(), ValueAt(99, 3).ToString());
  EXPECT_EQ(second.frmTerminiDataThresholdDouble(), ValueAt(100, 3).ToDouble());
  EXPECT_TRUE(driver_->ErrorReports().empty());
}

TEST_F(PersistenceTest, SettersReachTheirStreamPositions) {
  clsExtension extension;
  extension.SetProgressDialogSetExpanded(true);
  extension.SetProgressDialogAutoClose(false);
  extension.SetRasterExportClip(true);
  extension.SetRasterExportFormat(-4);
  extension.SetfrmTerminiThreshold(25);
  extension.SetfrmTerminiFolderPath("/out/termini");
  extension.SetfrmTerminiDataThresholdDouble(12.5);
  extension.SetShouldContinue(true);  // not persisted
  std::vector<Variant> values = Saved(extension);
  // Index 82 is position 83, the first of the last block in kKinds.
  EXPECT_EQ(values[82], Variant(true));
  EXPECT_EQ(values[83], Variant(false));
  EXPECT_EQ(values[88], Variant(true));
  EXPECT_EQ(values[89], Variant(int32_t{-4}));
  EXPECT_EQ(values[97], Variant(int32_t{25}));
  EXPECT_EQ(values[98], Variant("/out/termini"));
  EXPECT_EQ(values[99], Variant(12.5));

  clsExtension restored;
  host::VariantStream stream(values);
  restored.Load(stream);
  // This whole-number property was not set above. It follows from the stored 12.5, and the half is
  // not rounded up to 13.
  EXPECT_EQ(restored.frmTerminiDataThreshold(), 12);
  EXPECT_FALSE(restored.ShouldContinue());
}

TEST_F(PersistenceTest, VersionIsStoredButNotTested) {
  std::vector<Variant> values = StreamWith(5).Values();
  // Any number but 1 would do. The load must neither reject it nor skip the remaining values, and
  // the next save writes 1 again.
  values[0] = Variant(int32_t{7});
  host::VariantStream stream(values);
  clsExtension extension;
  extension.Load(stream);
  EXPECT_EQ(extension.ExtensionVersion(), 7);
  EXPECT_EQ(extension.frmTerminiFolderPath(), ValueAt(99, 5).ToString());
  EXPECT_EQ(Saved(extension)[0], Variant(int32_t{1}));
}

// A failing read keeps the failing position and all later ones as they were.
TEST_F(PersistenceTest, FailingReadEndsTheLoadAndKeepsTheRest) {
  // Each case spoils one position of a stream that is otherwise complete. The number is the error
  // the report must name; 3e10, for example, is beyond the largest Long, 2147483647.
  struct Case {
    const char* what;
    int failingPosition;  // 0: the stream ends before this position
    Variant badValue;
    int32_t number;
  } cases[] = {
      {"stream ends", 51, Variant(), 20050},
      {"text for a Long", 5, Variant("abc"), 13},
      {"Null for a Boolean", 7, Variant::Null(), 94},
      {"Long overflow", 87, Variant(3e10), 6},
      {"text for the last Double", 100, Variant("x"), 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clsExtension extension;
    host::VariantStream before = StreamWith(1);
    // Gives the extension known values from seed 1, so that a kept value can be told from one
    // loaded with seed 2.
    extension.Load(before);
    std::vector<Variant> earlier = Saved(extension);
    auto request = std::make_shared<host::VariantArray>();
    // This record is not part of the stream, so a load, even a failing one, must leave it in
    // place.
    extension.SetfrmLandform10Return(request);

    std::vector<Variant> incoming = StreamWith(2).Values();
    // The number for a stream that ends too soon also selects how the stream is spoiled: for
    // position 51 it is cut to 50 values, so the read of the 51st fails.
    if (c.number == 20050) {
      incoming.resize(static_cast<size_t>(c.failingPosition - 1));
    } else {
      incoming[static_cast<size_t>(c.failingPosition - 1)] = c.badValue;
    }
    host::VariantStream stream(incoming);
    // The driver is shared by all cases of the loop, so only the increase counts.
    size_t reportsBefore = driver_->ErrorReports().size();
    // Load does not pass the error on to its caller; the failure is seen only in the report.
    extension.Load(stream);

    ASSERT_EQ(driver_->ErrorReports().size(), reportsBefore + 1);
    const std::string& report = driver_->ErrorReports().back();
    EXPECT_NE(report.find("\tIPersistVariant_Load "), std::string::npos) << report;
    EXPECT_NE(report.find("Error Number \r\n\t" + std::to_string(c.number) + "\r\n"), std::string::npos) << report;

    std::vector<Variant> now = Saved(extension);
    // Starts at 2, because the saved version is 1 in any case and says nothing about the load.
    for (int position = 2; position <= 100; ++position) {
      size_t i = static_cast<size_t>(position - 1);
      // With position 51 failing, positions 2 to 50 hold the new values and 51 to 100 the earlier
      // ones. A partial load is not rolled back.
      const Variant& expected = position < c.failingPosition ? incoming[i] : earlier[i];
      EXPECT_EQ(now[i], expected) << position;
    }
    EXPECT_EQ(extension.frmLandform10Return(), request);
  }
}

}  // namespace
