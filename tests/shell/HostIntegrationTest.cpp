/*
 * Runs the library inside a started host application and checks what comes out: the toolbar and
 * menus the host builds, settings saved and reopened with a document, the refusal of a second
 * command while a first one runs, and the route of an error report. Each test fills a
 * ClassRegistry, starts an Application on it and reaches the library's objects through their
 * identifiers. The error dialog registry and the forms driver are set through free functions and
 * outlast a single test, so the tests clear them at their end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ErrorHandling.h"
#include "platform/forms/Driver.h"
#include "platform/forms/TestDriver.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/ClassRegistry.h"
#include "platform/host/app/Protocol.h"
#include "shell/clsExtension.h"
#include "tests/fixtures/Fixtures.h"

namespace {

// The library started by the host as the host program does it.
struct StartedHost {
  // Registration comes before Start, because the host creates the extension, toolbar and menus
  // from the registry it is handed. The document path goes to Start as well, so the settings of a
  // reopened document can be read as soon as the constructor returns.
  explicit StartedHost(const std::string& document = "") {
    registry = std::make_shared<host::ClassRegistry>();
    QuarnelRegisterClasses(*registry);
    application = std::make_shared<host::Application>();
    application->Start(registry, document);
  }
  // The application is shut down while both members still exist; they are released after this
  // body. The library's error dialog registry is not a member, so it is reset by hand, or a later
  // test would inherit the setting of a host that has ended.
  ~StartedHost() {
    application->Shutdown();
    quarnel::SetErrorDialogRegistry(nullptr);
  }
  // Queries for the concrete class rather than an interface, since the tests need its property
  // getters and setters.
  std::shared_ptr<quarnel::clsExtension> Extension() const {
    return host::Query<quarnel::clsExtension>(application->FindExtension("Quarnel.clsExtension"));
  }
  std::shared_ptr<host::ClassRegistry> registry;
  std::shared_ptr<host::Application> application;
};

// Lists direct children only. A submenu appears as its own identifier, and its items need a second
// call on that node.
std::vector<std::string> ChildIDs(const host::MenuNode& node) {
  std::vector<std::string> ids;
  for (const host::MenuNode& child : node.children) ids.push_back(child.progID);
  return ids;
}

// The items of a definition that this build has registered, in order.
template <class Def>
std::vector<std::string> RegisteredItems(const host::ClassRegistry& registry, Def& def) {
  // Takes the expected list from the definition itself, so the comparison holds whichever tools
  // are registered. An identifier the registry does not find is skipped without leaving a gap.
  std::vector<std::string> ids;
  for (int32_t pos = 0; pos < def.ItemCount(); ++pos) {
    host::ItemDef item;
    def.GetItemInfo(pos, item);
    if (registry.Find(item.ID())) ids.push_back(item.ID());
  }
  return ids;
}

TEST(HostIntegration, HostBuildsTheToolbarAndMenusFromTheLibrary) {
  StartedHost started;
  const auto& toolbars = started.application->Toolbars();
  ASSERT_EQ(toolbars.size(), 1u);
  EXPECT_EQ(toolbars[0].caption, "Brimwold Analysis");
  ASSERT_EQ(toolbars[0].children.size(), 1u);
  const host::MenuNode& menu = toolbars[0].children[0];
  EXPECT_EQ(menu.caption, "&Brimwold Tools");

  // Commands whose tool is not in this build are left out; the rest keep
  // their order, and the submenus stand where the definitions put them.
  auto mainMenu = host::Query<host::IMenuDef>(started.registry->Create("Quarnel.clsMenu"));
  EXPECT_EQ(ChildIDs(menu), RegisteredItems(*started.registry, *mainMenu));
  // Both pointers refer to nodes inside the application's toolbars, so they are good only while
  // `started` lives. They stay null if a submenu is absent, and the ASSERTs then stop the test
  // before the pointers are used.
  const host::MenuNode* tpi = nullptr;
  const host::MenuNode* mahal = nullptr;
  for (const host::MenuNode& child : menu.children) {
    if (child.progID == "Quarnel.clsTPISubMenu") tpi = &child;
    if (child.progID == "Quarnel.clsMahalSubMenu") mahal = &child;
  }
  ASSERT_NE(tpi, nullptr);
  ASSERT_NE(mahal, nullptr);
  EXPECT_EQ(tpi->caption, "&Topographic Position Index Tools");
  EXPECT_EQ(mahal->caption, "&Mahalanobis Distance Tools");
  auto tpiMenu = host::Query<host::IMenuDef>(started.registry->Create("Quarnel.clsTPISubMenu"));
  auto mahalMenu = host::Query<host::IMenuDef>(started.registry->Create("Quarnel.clsMahalSubMenu"));
  EXPECT_EQ(ChildIDs(*tpi), RegisteredItems(*started.registry, *tpiMenu));
  EXPECT_EQ(ChildIDs(*mahal), RegisteredItems(*started.registry, *mahalMenu));
}

TEST(HostIntegration, SettingsTravelWithTheMapDocument) {
  fixtures::TempDir dir;
  const std::string path = dir / "corridors.json";
  {
    // The inner scope shuts the first host down before the second one starts, so the values read
    // back can only have come from the saved document.
    StartedHost started;
    auto extension = started.Extension();
    // Nothing has been set yet. A clsExtension made without a host saves an empty string for this
    // property, so the value is supplied while the host starts up.
    EXPECT_EQ(extension->DirectoryType(), "Shapefile");
    extension->SetDirectoryPath("/data/out");
    // The two escaped bytes are one accented letter in UTF-8; the text must survive the JSON file
    // unchanged.
    extension->SetSlope3Name2("Slopes \xC3\xA9");
    // -12.375 has an exact binary form, so the reopened value can be compared with plain equality.
    extension->SetTPINbrhoodParam1(-12.375);
    extension->SetProgressDialogSetExpanded(true);
    extension->SetfrmTerminiThreshold(35);
    extension->SetShouldContinue(true);  // not persisted
    started.application->SaveDocument(path);
  }
  StartedHost reopened(path);
  auto extension = reopened.Extension();
  EXPECT_EQ(extension->ExtensionVersion(), 1);
  EXPECT_EQ(extension->DirectoryType(), "Shapefile");
  EXPECT_EQ(extension->DirectoryPath(), "/data/out");
  EXPECT_EQ(extension->Slope3Name2(), "Slopes \xC3\xA9");
  EXPECT_EQ(extension->TPINbrhoodParam1(), -12.375);
  EXPECT_TRUE(extension->ProgressDialogSetExpanded());
  // Never set above. It is stored right after ProgressDialogSetExpanded, so a mix-up of the two
  // neighbours would show here.
  EXPECT_FALSE(extension->ProgressDialogAutoClose());
  EXPECT_EQ(extension->frmTerminiThreshold(), 35);
  EXPECT_FALSE(extension->ShouldContinue());
  EXPECT_TRUE(reopened.application->ErrorDialog()->Shown().empty());
}

// A command whose click stores its record in the extension and, while its
// job runs, lets pending messages start another command.
class RecordingCommand : public os::Object, public host::ICommand {
 public:
  // The job receives the command itself, because the application it needs is known only after
  // OnCreate has run.
  explicit RecordingCommand(std::function<void(RecordingCommand&)> job) : job_(std::move(job)) {}
  bool Enabled() override { return true; }
  bool Checked() override { return false; }
  std::string Name() override { return "Test_Recording"; }
  std::string Caption() override { return "Recording"; }
  std::string Tooltip() override { return ""; }
  std::string Message() override { return ""; }
  std::string HelpFile() override { return ""; }
  std::string Category() override { return "Brimwold Tools"; }
  int32_t HelpContextID() override { return 0; }
  host::BitmapHandle Bitmap() override { return 0; }
  // Must run before the first click: the jobs below use `application` without testing it for null.
  void OnCreate(std::shared_ptr<os::Object> hook) override { application = host::Query<host::Application>(hook); }
  void OnClick() override { job_(*this); }
  std::shared_ptr<host::Application> application;

 private:
  std::function<void(RecordingCommand&)> job_;
};

TEST(HostIntegration, SecondCommandIsRefusedWhileAJobRuns) {
  auto registry = std::make_shared<host::ClassRegistry>();
  QuarnelRegisterClasses(*registry);
  // Its address serves as the mark of the first job. The test later asks whether the extension
  // still holds this same object, not an equal one.
  auto running = std::make_shared<host::VariantArray>();
  bool secondRefused = false;
  // If this job ran too early it would overwrite both values the first job had set, the record and
  // ShouldContinue, and the checks after the run would show it.
  registry->Register({"Test.cmdSecond", "", host::ClassKind::Command, [] {
                        return std::make_shared<RecordingCommand>([](RecordingCommand& self) {
                          auto extension = host::Query<quarnel::clsExtension>(
                              self.application->FindExtension("Quarnel.clsExtension"));
                          extension->SetfrmLandform10Return(std::make_shared<host::VariantArray>());
                          extension->SetShouldContinue(false);
                        });
                      }});
  // Captures the test's locals by reference. That holds because the application runs this command
  // only within the test body.
  registry->Register({"Test.cmdFirst", "", host::ClassKind::Command, [&] {
                        return std::make_shared<RecordingCommand>([&](RecordingCommand& self) {
                          auto extension = host::Query<quarnel::clsExtension>(
                              self.application->FindExtension("Quarnel.clsExtension"));
                          extension->SetfrmLandform10Return(running);
                          extension->SetShouldContinue(true);
                          // Called from inside the first command's own click, so the first command
                          // still counts as running and RunCommand has to return false.
                          secondRefused = !self.application->RunCommand("Test.cmdSecond");
                        });
                      }});
  auto application = std::make_shared<host::Application>();
  application->Start(registry);
  EXPECT_TRUE(application->RunCommand("Test.cmdFirst"));
  EXPECT_TRUE(secondRefused);
  auto extension = host::Query<quarnel::clsExtension>(application->FindExtension("Quarnel.clsExtension"));
  EXPECT_EQ(extension->frmLandform10Return(), running);
  EXPECT_TRUE(extension->ShouldContinue());
  // Once the job has ended the second command runs.
  EXPECT_TRUE(application->RunCommand("Test.cmdSecond"));
  // The second job stored a newly made array while `running` is still alive, so the two addresses
  // must differ.
  EXPECT_NE(extension->frmLandform10Return(), running);
  // The same two steps as in ~StartedHost, written out because this test registers extra classes
  // before Start and so cannot use that struct.
  application->Shutdown();
  quarnel::SetErrorDialogRegistry(nullptr);
}

TEST(HostIntegration, ReportsGoToTheHostsErrorDialog) {
  auto driver = std::make_shared<forms::TestDriver>();
  forms::SetDriver(driver);
  {
    // The host lives in an inner scope so that it shuts down while the test driver is still
    // installed.
    StartedHost started;
    try {
      throw host::Error(20003, "Workspace", "Cannot open '/nowhere' as raster");
    } catch (...) {
      // No error object is passed, so the call has to stand inside the catch block, where the
      // thrown error is still the current one.
      quarnel::HandleProcedureError(true, "cmdOK_Click", "frmBasicTPI", 12);
    }
    // A reference into the running application, read before the scope ends.
    const auto& shown = started.application->ErrorDialog()->Shown();
    ASSERT_EQ(shown.size(), 1u);
    // Procedure, module and line number come from the call's arguments: the 12 passed above is the
    // 12 in the text.
    EXPECT_NE(shown[0].find("\tcmdOK_Click frmBasicTPI Line : 12\r\n"), std::string::npos);
  }
  forms::SetDriver(nullptr);
}

}  // namespace
