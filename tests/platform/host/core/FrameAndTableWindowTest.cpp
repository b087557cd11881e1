// The modeless frame's pixel sizes and visibility, and table windows kept
// with the document.
#include <gtest/gtest.h>

#include "platform/forms/Forms.h"
#include "platform/forms/TestDriver.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/ModelessFrame.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/app/TableWindow.h"

namespace {

// Checks two host windows by their effects on what they hold. A frame takes a form, reports and
// sets its height in pixels, and passes each change on to the form, which counts its resizes. A
// table window is looked up through its table and leaves an entry in the document of the
// application it was given, so the application is started before the window is shown.
class frmMeter : public forms::Form {
 public:
  frmMeter() : Form("frmMeter") { Design().Height = 1500; }
  int resizes = 0;

 protected:
  void Form_Resize() override { ++resizes; }
};

TEST(ModelessFrame, SizesArePixelsOfTheHostedFormAndVisibilityShowsIt) {
  auto driver = std::make_shared<forms::TestDriver>();
  forms::SetDriver(driver);
  auto form = std::make_shared<frmMeter>();
  host::ModelessFrame frame;
  frame.Create(form);
  EXPECT_TRUE(form->IsLoaded());
  // The form's 1500 units at 15 to a pixel give 100; the other way, 250 pixels below give 3750.
  EXPECT_EQ(frame.Height(), 100);
  frame.SetVisible(true);
  EXPECT_TRUE(form->Visible());
  // Loading and showing may already have raised resizes, so only the growth after SetHeight
  // counts.
  int before = form->resizes;
  frame.SetHeight(250);
  EXPECT_EQ(form->Height(), 3750);
  EXPECT_GT(form->resizes, before);
  frame.SetVisible(false);
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(form->IsLoaded());
  forms::Unload(*form);
  forms::SetDriver(nullptr);
}

TEST(TableWindow, ShownWindowsAreFoundAndKeptInTheDocument) {
  auto registry = std::make_shared<host::ClassRegistry>();
  auto app = std::make_shared<host::Application>();
  app->Start(registry);
  auto table = std::make_shared<host::StandaloneTable>();
  table->SetName("Means");
  auto window = std::make_shared<host::TableWindow>();
  window->SetTable(table);
  window->SetApplication(app);
  window->SetSelectionAction(2);
  window->SetShowAliasNames(true);
  EXPECT_EQ(host::TableWindow::FindViaTable(table), nullptr);
  window->Show(true);
  EXPECT_EQ(host::TableWindow::FindViaTable(table), window);
  ASSERT_EQ(app->Document()->TableWindows().size(), 1u);
  EXPECT_EQ(app->Document()->TableWindows()[0].table, "Means");
  EXPECT_TRUE(app->Document()->TableWindows()[0].visible);
  // Hiding ends the lookup but keeps the document's entry, now marked not visible; both Show calls
  // are logged.
  window->Show(false);
  EXPECT_EQ(host::TableWindow::FindViaTable(table), nullptr);
  EXPECT_FALSE(app->Document()->TableWindows()[0].visible);
  EXPECT_EQ(app->Log().Count("Show", "TableWindow"), 2u);
  app->Shutdown();
}

}  // namespace
