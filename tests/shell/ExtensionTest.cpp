/*
 * Exercises clsExtension as a store that carries settings and record pointers between set and get
 * calls, with Startup and Shutdown as the two points where it changes them itself. Each test
 * builds its own extension, so no state passes from one test to another. The startup tests set
 * values before calling Startup, because what it does depends on what the object already holds.
 * The property tests use the getters and setters with neither call made, and the shutdown test
 * watches reference counts to see when records are let go.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/Arrays.h"
#include "shell/clsExtension.h"

namespace {

using quarnel::clsExtension;

// A record pointer that stands for a record of a tool not linked here: the
// extension only keeps and returns the pointer, and the test sees its
// release through the owner.
struct Token {
  std::shared_ptr<int> owner = std::make_shared<int>(0);
  // Uses the aliasing constructor of shared_ptr: the result shares the owner's count but points at
  // the int's address as a T. T may therefore be an incomplete type, since the last release
  // deletes an int and never a T. The pointer may be compared and passed on, but must not be
  // dereferenced.
  template <class T>
  std::shared_ptr<T> As() const {
    return std::shared_ptr<T>(owner, reinterpret_cast<T*>(owner.get()));
  }
};

// Startup keeps the workspace only when type and path are both filled. In the third row the path
// "/data/out" is given without a type, so it is cleared as well, and the dataset flag and name go
// with it.
TEST(ExtensionStartup, ResetsTheOutputWorkspaceOnlyWhenTypeOrPathIsEmpty) {
  struct Case {
    const char* type;
    const char* path;
    const char* expectedType;
    const char* expectedPath;
    bool expectedFeatureDataset;
    const char* expectedDatasetName;
  } cases[] = {
      {"", "", "Shapefile", "", false, ""},
      {"File Geodatabase", "", "Shapefile", "", false, ""},
      {"", "/data/out", "Shapefile", "", false, ""},
      {"File Geodatabase", "/data/out.gdb", "File Geodatabase", "/data/out.gdb", true, "Corridors"},
  };
  for (const Case& c : cases) {
    clsExtension extension;
    extension.SetDirectoryType(c.type);
    extension.SetDirectoryPath(c.path);
    // Set in every row, so that a reset to false and an empty name can be told from values that
    // were never filled.
    extension.SetIsFeatureDataset(true);
    extension.SetFeatDatasetName("Corridors");
    host::Variant data;
    extension.Startup(data);
    EXPECT_EQ(extension.DirectoryType(), c.expectedType) << c.type << "|" << c.path;
    EXPECT_EQ(extension.DirectoryPath(), c.expectedPath) << c.type << "|" << c.path;
    EXPECT_EQ(extension.IsFeatureDataset(), c.expectedFeatureDataset) << c.type << "|" << c.path;
    EXPECT_EQ(extension.FeatDatasetName(), c.expectedDatasetName) << c.type << "|" << c.path;
  }
}

TEST(ExtensionStartup, NewObjectHoldsEmptyValues) {
  clsExtension extension;
  host::Variant data;
  extension.Startup(data);
  EXPECT_EQ(extension.Name(), "Quarnel");
  // The ID is a variant of object kind that holds a null object, which is why both the kind and
  // the pointer are checked.
  EXPECT_TRUE(extension.ID().IsObject());
  EXPECT_EQ(extension.ID().Object(), nullptr);
  EXPECT_EQ(extension.DirectoryType(), "Shapefile");
  EXPECT_EQ(extension.ExtensionVersion(), 0);
  EXPECT_EQ(extension.OutputFormat(), 0);
  EXPECT_EQ(extension.TPINbrhoodParam1(), 0.0);
  EXPECT_FALSE(extension.ShouldContinue());
  EXPECT_EQ(extension.Slope6Name6(), "");
  EXPECT_EQ(extension.frmTPIReturn(), nullptr);
  EXPECT_EQ(extension.ProgressMeterForm(), nullptr);
  EXPECT_EQ(extension.RasterTabIndex(), 1);
}

// Only zero is replaced on reading; -1 comes back as it is, so the getter is no clamp to a lowest
// value of one.
TEST(ExtensionProperties, RasterTabIndexTurnsZeroIntoOne) {
  clsExtension extension;
  struct Case {
    int32_t stored;
    int32_t read;
  } cases[] = {{0, 1}, {2, 2}, {-1, -1}, {1, 1}};
  for (const Case& c : cases) {
    extension.SetRasterTabIndex(c.stored);
    EXPECT_EQ(extension.RasterTabIndex(), c.read) << c.stored;
    EXPECT_EQ(extension.RasterTabIndex(), c.read) << "the value read is the one stored";
  }
}

// Halves round to the even neighbour: 2.5 gives 2 while 3.5 gives 4, and -0.5 gives 0. Truncating
// would fail on 3.5, and rounding halves away from zero would fail on 2.5.
TEST(ExtensionProperties, TerminiDataThresholdIsARoundedViewOfTheDouble) {
  clsExtension extension;
  struct Case {
    double stored;
    int32_t read;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-0.5, 0}, {-2.5, -2}, {12.5, 12}, {2147483647.0, 2147483647}};
  for (const Case& c : cases) {
    extension.SetfrmTerminiDataThresholdDouble(c.stored);
    EXPECT_EQ(extension.frmTerminiDataThreshold(), c.read) << c.stored;
  }
  // The last value is 2147483648.5, just past the int32_t range. The setter stands outside the try
  // because storing such a double is allowed; the error comes when it is read as an integer.
  for (double tooLarge : {3e10, -3e10, 2147483647.5 + 1.0}) {
    extension.SetfrmTerminiDataThresholdDouble(tooLarge);
    try {
      extension.frmTerminiDataThreshold();
      ADD_FAILURE() << tooLarge << " must overflow";
    } catch (const os::Error& error) {
      EXPECT_EQ(error.number, 6);
    }
  }
  // The integer setter writes the same double, replacing the value that could not be read.
  extension.SetfrmTerminiDataThreshold(7);
  EXPECT_EQ(extension.frmTerminiDataThresholdDouble(), 7.0);
}

TEST(ExtensionProperties, RecordsAreHeldByReference) {
  clsExtension extension;
  auto record = std::make_shared<host::VariantArray>();
  record->Add(host::Variant(int32_t{1}));
  extension.SetfrmLandform10Return(record);
  // Writes through the pointer the getter returns; the change shows in the caller's record because
  // both point to one array.
  extension.frmLandform10Return()->SetElement(0, host::Variant("changed"));
  EXPECT_EQ(record->Element(0).ToString(), "changed");
  EXPECT_EQ(extension.frmLandform10Return(), record);
  extension.SetfrmLandform10Return(nullptr);
  EXPECT_EQ(extension.frmLandform10Return(), nullptr);

  Token token;
  extension.SetfrmTPIReturn(token.As<quarnel::TPIRequest>());
  // Two calls of As on one token give equal pointers, as both carry the address of the same int.
  EXPECT_EQ(extension.frmTPIReturn(), token.As<quarnel::TPIRequest>());

  // Strings are copies: changing what was read changes nothing held.
  extension.SetSlope3Name1("Canyons");
  std::string name = extension.Slope3Name1();
  name += "!";
  EXPECT_EQ(extension.Slope3Name1(), "Canyons");
}

TEST(ExtensionShutdown, ReleasesTheRecordsAndKeepsTheValues) {
  clsExtension extension;
  std::vector<std::weak_ptr<int>> held;
  // The token dies when this lambda returns, which leaves the extension as the sole owner. The
  // weak pointer kept in the list then expires as soon as the extension lets the record go.
  auto give = [&held](auto setter) {
    Token token;
    held.push_back(token.owner);
    setter(token);
  };
  using namespace quarnel;
// A macro, because the setter's name is pasted together from the property's name. A new record
// property needs a line here and a higher count in the check after the list.
#define QUARNEL_GIVE(name, T) give([&](const Token& t) { extension.Set##name(t.As<T>()); });
  QUARNEL_GIVE(frmLayerIDReturn, DiversityRequest)
  QUARNEL_GIVE(frmInvertReturn, InvertRequest)
  QUARNEL_GIVE(frmDensityReturn, DensityRequest)
  QUARNEL_GIVE(frmTPIReturn, TPIRequest)
  QUARNEL_GIVE(frmSlope3Return, Slope3Request)
  QUARNEL_GIVE(frmSlope4Return, Slope4Request)
  QUARNEL_GIVE(frmSlope6Return, Slope6Request)
  QUARNEL_GIVE(frmLandform10Return, host::VariantArray)
  QUARNEL_GIVE(frmCovSourceReturn, SampleSourceResult)
  QUARNEL_GIVE(frmGridLayersReturn, VariablesResult)
  QUARNEL_GIVE(StatsSaveMeansOptions, TableSaveOptions)
  QUARNEL_GIVE(StatsSaveCovOptions, TableSaveOptions)
  QUARNEL_GIVE(StatsSaveInvCovOptions, TableSaveOptions)
  QUARNEL_GIVE(StatsSaveCorrelationOptions, TableSaveOptions)
  QUARNEL_GIVE(StatsSavePearsonOptions, TableSaveOptions)
  QUARNEL_GIVE(StatsSaveSpearmanOptions, TableSaveOptions)
  QUARNEL_GIVE(frmCovReloadParams, host::VariantArray)
  QUARNEL_GIVE(ProgressMeterForm, frmKelProgressMeter)
  QUARNEL_GIVE(frmCovBasicReloadParams, host::VariantArray)
  QUARNEL_GIVE(frmGridLayerReloadParams, host::VariantArray)
  QUARNEL_GIVE(frmMahalVectorSource, PointsSourceResult)
  QUARNEL_GIVE(frmMahalVectorVariables, host::VariantArray)
  QUARNEL_GIVE(frmMahalOutputOptions, PointOutputResult)
  QUARNEL_GIVE(frmChiSquareRasterReturn, ChiSquareRequest)
  QUARNEL_GIVE(frmRasterExportLayerIDReturn, ExportRequest)
  QUARNEL_GIVE(frmRadudoruzedaLayerIDReturn, FeatureFieldsResult)
  QUARNEL_GIVE(frmImportStep1Return, ImportStep1Result)
  QUARNEL_GIVE(frmImportStep2Return, ImportStep2Result)
  QUARNEL_GIVE(frmImportStep3Return, ImportStep3Result)
  QUARNEL_GIVE(frmDocsListBoxResponse, CheckListResult)
  QUARNEL_GIVE(frmTerminiResponse, TerminiRequest)
#undef QUARNEL_GIVE
  ASSERT_EQ(held.size(), 31u);
  extension.SetDirectoryPath("/data/out");
  extension.SetSlope4Name2("Slopes");
  extension.SetShouldContinue(true);
  extension.SetInputStep(3);
  extension.SetMessageBoxResponse(2);
  extension.SetStatsSaveCov(true);
  extension.SetfrmTerminiDataThresholdDouble(4.25);
  // Without this check, a setter that dropped its pointer would pass the test below as if Shutdown
  // had released it.
  for (const auto& weak : held) EXPECT_FALSE(weak.expired());

  extension.Shutdown();

  // The extension is still alive here, so the release is the work of Shutdown and not of the
  // destructor. The number in a failure message counts from zero in the order of the list above:
  // record 3 is frmTPIReturn.
  for (size_t i = 0; i < held.size(); ++i) EXPECT_TRUE(held[i].expired()) << "record " << i;
  EXPECT_EQ(extension.DirectoryPath(), "/data/out");
  EXPECT_EQ(extension.Slope4Name2(), "Slopes");
  EXPECT_TRUE(extension.ShouldContinue());
  EXPECT_EQ(extension.InputStep(), 3);
  EXPECT_EQ(extension.MessageBoxResponse(), 2);
  EXPECT_TRUE(extension.StatsSaveCov());
  EXPECT_EQ(extension.frmTerminiDataThresholdDouble(), 4.25);
}

}  // namespace
