#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/os/TextFiles.h"
#include "tests/fixtures/Fixtures.h"

namespace {

// The shipped manual is generated from docs/manual.md; regenerating it must
// give the committed file byte for byte, so the two never drift apart.
TEST(UserManual, TheShippedPdfIsTheRenderingOfItsSource) {
  const std::string docs = std::string(QUARNEL_SOURCE_DIR) + "/docs";
  fixtures::TempDir dir;
  const std::string command =
      "python3 '" + docs + "/make_manual.py' '" + docs + "/manual.md' '" + (dir / "manual.pdf") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(os::ReadFile(dir / "manual.pdf"), os::ReadFile(docs + "/Brimwold_Tools.pdf"));
}

}  // namespace
