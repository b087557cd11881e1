// The class registry and the protocol the application drives: start-up,
// persistence through the document, the menu model, command dispatch with
// its guards, and shut-down order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/app/Application.h"
#include "platform/host/app/DocumentFile.h"
#include "tests/fixtures/Fixtures.h"

namespace {

// Points at the running fixture's event list. The test classes are built by registry factories
// without a link to the fixture, so they report through this pointer; while it is null, events are
// dropped.
std::vector<std::string>* g_events = nullptr;
void Event(const std::string& e) {
  if (g_events) g_events->push_back(e);
}

// Supports persistence as well as start-up and shut-down, so its two values travel through the
// document. The flag and the values are public for the tests to set and compare.
class Extension : public os::Object, public host::IExtension, public host::IPersistVariant {
 public:
  std::string Name() override { return "Test"; }
  void Startup(host::Variant& data) override {
    // Start-up data that is not empty would show up as "Startup ?" in the events.
    Event(std::string("Startup ") + (data.IsEmpty() ? "Empty" : "?"));
    started = true;
  }
  void Shutdown() override { Event("Shutdown"); }
  host::Variant ID() override { return host::Variant::Nothing(); }
  // Reads in the order in which Save writes, number first and text second. The stream holds no
  // names here, so a change to one method needs the same change in the other.
  void Load(host::VariantStream& stream) override {
    Event("Load");
    count = stream.Read().ToInt32();
    text = stream.Read().ToString();
  }
  void Save(host::VariantStream& stream) override {
    stream.Write(host::Variant(count));
    stream.Write(host::Variant(text));
  }
  bool started = false;
  int32_t count = 0;
  std::string text;
};

// An extension whose start-up fails: the host reports it and goes on.
class BrokenExtension : public os::Object, public host::IExtension {
 public:
  std::string Name() override { return "Broken"; }
  // Number and description come back in the report that the start-up test compares.
  void Startup(host::Variant&) override { throw host::Error(5, "Broken", "start-up failed"); }
  // Recorded because shut-down still reaches an extension whose start-up failed; the last test
  // relies on it.
  void Shutdown() override { Event("Broken Shutdown"); }
};

// Records its creation, clicks and destruction, so that tests can see when the application makes,
// runs and releases it. What a click does can be replaced for each test.
class Command : public os::Object, public host::ICommand {
 public:
  explicit Command(std::string caption, bool enabled = true) : caption_(std::move(caption)), enabled_(enabled) {}
  ~Command() override { Event("release " + caption_); }
  bool Enabled() override { return enabled_; }
  bool Checked() override { return false; }
  std::string Name() override { return caption_; }
  std::string Caption() override { return caption_; }
  std::string Tooltip() override { return ""; }
  std::string Message() override { return ""; }
  std::string HelpFile() override { return ""; }
  std::string Category() override { return "Test"; }
  int32_t HelpContextID() override { return 0; }
  host::BitmapHandle Bitmap() override { return 0; }
  void OnCreate(std::shared_ptr<os::Object> hook) override {
    // This is an owning reference, and the application in turn holds its commands. The two keep
    // each other alive until Shutdown releases the commands.
    application = host::Query<host::Application>(hook);
    Event("OnCreate " + caption_);
  }
  void OnClick() override {
    // Recorded before the handler runs, so a click whose handler throws still leaves its event.
    Event("OnClick " + caption_);
    if (onClick) onClick(*this);
  }
  // Receives the command itself, which gives a handler access to the application. Left empty, a
  // click does nothing beyond its event.
  std::function<void(Command&)> onClick;
  std::shared_ptr<host::Application> application;

 private:
  std::string caption_;
  bool enabled_;
};

// The entries behind both the toolbar and the menus: an identifier and a flag that asks for a
// separator before the item.
struct Items {
  std::vector<std::pair<std::string, bool>> items;
  int32_t Count() const { return static_cast<int32_t>(items.size()); }
  void Info(int32_t pos, host::ItemDef& item) const {
    // An out-of-range position leaves the item as the caller passed it.
    if (pos < 0 || pos >= Count()) return;
    item.SetID(items[static_cast<size_t>(pos)].first);
    item.SetGroup(items[static_cast<size_t>(pos)].second);
  }
};

class Toolbar : public os::Object, public host::IToolBarDef {
 public:
  explicit Toolbar(Items items) : items_(std::move(items)) {}
  int32_t ItemCount() override { return items_.Count(); }
  void GetItemInfo(int32_t pos, host::ItemDef& item) override { items_.Info(pos, item); }
  std::string Name() override { return "TB"; }
  std::string Caption() override { return "Bar"; }

 private:
  Items items_;
};

class Menu : public os::Object, public host::IMenuDef {
 public:
  Menu(std::string caption, Items items) : caption_(std::move(caption)), items_(std::move(items)) {}
  int32_t ItemCount() override { return items_.Count(); }
  void GetItemInfo(int32_t pos, host::ItemDef& item) override { items_.Info(pos, item); }
  std::string Name() override { return caption_; }
  std::string Caption() override { return caption_; }

 private:
  std::string caption_;
  Items items_;
};

// Registers a small world of extensions, a toolbar, menus and commands, but leaves Start to the
// tests. The lists are declared before the application, so they are destroyed after it and its
// presenter does not outlive them.
class ApplicationTest : public ::testing::Test {
 protected:
  std::vector<std::string> events;
  std::vector<std::string> reports;
  std::shared_ptr<host::ClassRegistry> registry = std::make_shared<host::ClassRegistry>();
  std::shared_ptr<host::Application> app = std::make_shared<host::Application>();
  // Filled by the factory of T.cmdFail, so it is null until that command is first created. Start
  // does this while building the menus.
  std::shared_ptr<Command> failing;

  void SetUp() override {
    g_events = &events;
    // Collects error reports as text instead of showing them.
    app->ErrorDialog()->SetPresenter([this](const std::string& text, bool) { reports.push_back(text); });
    using host::ClassKind;
    registry->Register({"T.clsExtension", "{3B0389E3-20A8-4125-B4D0-7BB544A0CC5F}", ClassKind::Extension,
                        [] { return std::make_shared<Extension>(); }});
    registry->Register({"T.clsBroken", "", ClassKind::Extension, [] { return std::make_shared<BrokenExtension>(); }});
    registry->Register({"T.clsToolbar", "", ClassKind::ToolBarDef, [] {
                          return std::make_shared<Toolbar>(Items{{{"T.clsMenu", false}}});
                        }});
    // One usable command, one disabled, an empty identifier, an unregistered one, a submenu and a
    // class that is neither command nor menu. Three of the six can become menu entries.
    registry->Register({"T.clsMenu", "", ClassKind::MenuDef, [] {
                          return std::make_shared<Menu>("&Tools", Items{{{"T.cmdA", true},  // first item: no separator
                                                                         {"T.cmdOff", false},
                                                                         {"", true},
                                                                         {"T.unknown", true},
                                                                         {"T.clsSub", true},
                                                                         {"T.clsExtension", false}}});
                        }});
    // Lists itself as its second item, which would recurse without end if the menu builder did not
    // notice the cycle.
    registry->Register({"T.clsSub", "", ClassKind::MenuDef, [] {
                          return std::make_shared<Menu>("&Sub", Items{{{"T.cmdFail", false}, {"T.clsSub", false}}});
                        }});
    registry->Register({"T.cmdA", "", ClassKind::Command, [] { return std::make_shared<Command>("&Alpha && Co"); }});
    registry->Register({"T.cmdOff", "", ClassKind::Command, [] { return std::make_shared<Command>("Off", false); }});
    // Keeps a second reference to the command, so tests can swap its handler; it also delays the
    // destruction past the application's shut-down.
    registry->Register({"T.cmdFail", "", ClassKind::Command, [this] {
                          failing = std::make_shared<Command>("Fail");
                          return failing;
                        }});
    // Stands in no menu, so it is created only when a test asks for it.
    registry->Register({"T.cmdLoose", "", ClassKind::Command, [] { return std::make_shared<Command>("Loose"); }});
  }
  void TearDown() override {
    // Runs while the event list is still connected. In the shut-down test this is a second call,
    // so Shutdown must tolerate being repeated.
    app->Shutdown();
    g_events = nullptr;
  }
};

TEST(ClassRegistry, RegistersCreatesAndFindsByEitherIdentifier) {
  host::ClassRegistry registry;
  int made = 0;
  auto factory = [&made] {
    ++made;
    return std::make_shared<host::VariantArray>();
  };
  // The class ID is given in lower case without braces and found below in upper case with them, so
  // both spellings must lead to the same entry.
  registry.Register({"A.one", "3b0389e3-20a8-4125-b4d0-7bb544a0cc5f", host::ClassKind::Command, factory});
  registry.Register({"A.two", "", host::ClassKind::Other, factory});
  EXPECT_EQ(registry.Find("{3B0389E3-20A8-4125-B4D0-7BB544A0CC5F}")->progID, "A.one");
  EXPECT_EQ(registry.Find("A.two")->kind, host::ClassKind::Other);
  EXPECT_EQ(registry.Find("A.three"), nullptr);
  EXPECT_NE(registry.Create("A.one"), registry.Create("A.one"));
  // Two calls to Create made two objects; registering and finding did not run the factory.
  EXPECT_EQ(made, 2);

  // In order: a program ID already taken, a class ID already taken, no program ID, no factory, and
  // a malformed class ID. An empty class ID alone is accepted, as "A.two" shows.
  struct Bad {
    host::ClassInfo info;
    int number;
  } bad[] = {
      {{"A.one", "", host::ClassKind::Other, factory}, 5},
      {{"A.four", "{3B0389E3-20A8-4125-B4D0-7BB544A0CC5F}", host::ClassKind::Other, factory}, 5},
      {{"", "", host::ClassKind::Other, factory}, 5},
      {{"A.five", "", host::ClassKind::Other, nullptr}, 5},
      {{"A.six", "{not-a-guid}", host::ClassKind::Other, factory}, 5},
  };
  for (auto& b : bad) {
    try {
      registry.Register(b.info);
      ADD_FAILURE() << b.info.progID;
    } catch (const host::Error& e) {
      EXPECT_EQ(e.number, b.number);
    }
  }
  try {
    registry.Create("A.missing");
    ADD_FAILURE();
  } catch (const host::Error& e) {
    // An unknown class has its own number, apart from the 5 used for bad registrations, and the
    // description names the class.
    EXPECT_EQ(e.number, 20001);
    EXPECT_NE(e.description.find("A.missing"), std::string::npos);
  }
  ASSERT_EQ(registry.All(host::ClassKind::Command).size(), 1u);
}

TEST_F(ApplicationTest, StartsExtensionsOnceAndFindsThemForEveryCaller) {
  app->Start(registry);
  auto byProgID = app->FindExtension(host::IdentifierObject("T.clsExtension"));
  auto byClassID = app->FindExtension(host::IdentifierObject("{3b0389e3-20a8-4125-b4d0-7bb544a0cc5f}"));
  ASSERT_NE(byProgID, nullptr);
  // Both identifiers must lead to the one running instance, not to a new object for each lookup.
  EXPECT_EQ(byProgID, byClassID);
  EXPECT_TRUE(std::dynamic_pointer_cast<Extension>(byProgID)->started);
  EXPECT_EQ(app->FindExtension("esriEditor.Editor"), app->Editor());
  EXPECT_EQ(app->FindExtension("T.nothing"), nullptr);
  // Unlike the classes registered above, this one yields the application's own dialog instead of a
  // fresh object.
  EXPECT_EQ(registry->Create("ErrorDialogClass"), app->ErrorDialog());
  // The broken extension's start-up was reported, not thrown.
  ASSERT_FALSE(reports.empty());
  // The report has three lines: the place, made of program ID and method, then the number, then
  // the description.
  EXPECT_NE(reports[0].find("Unhandled error in T.clsBroken.Startup\r\n5\r\nstart-up failed"), std::string::npos);
  // An unsaved document still has one entry in the list, an empty path.
  EXPECT_EQ(app->Paths(), std::vector<std::string>{""});
  EXPECT_EQ(app->Document()->FocusMap()->Name(), "Layers");
}

TEST_F(ApplicationTest, BuildsTheMenuModelSkippingWhatDoesNotResolve) {
  app->Start(registry);
  ASSERT_EQ(app->Toolbars().size(), 1u);
  const auto& bar = app->Toolbars()[0];
  EXPECT_EQ(bar.caption, "Bar");
  ASSERT_EQ(bar.children.size(), 1u);
  const auto& menu = bar.children[0];
  EXPECT_EQ(menu.caption, "&Tools");
  ASSERT_EQ(menu.children.size(), 3u);  // cmdA, cmdOff, clsSub
  // The item asks for a separator, but as the first of its menu it gets none.
  EXPECT_FALSE(menu.children[0].groupStart);
  EXPECT_EQ(menu.children[0].caption, "&Alpha && Co");
  EXPECT_FALSE(menu.children[1].groupStart);
  EXPECT_TRUE(menu.children[2].groupStart);
  ASSERT_EQ(menu.children[2].children.size(), 1u);  // the cycle back to itself is skipped
  EXPECT_EQ(menu.children[2].children[0].progID, "T.cmdFail");
  // A single ampersand marks the access key and is removed; a doubled one stands for a literal
  // ampersand.
  EXPECT_EQ(host::StripAccessKeys("&Alpha && Co"), "Alpha & Co");

  // The path is written without access-key marks, although the captions are "&Tools" and "&Sub".
  auto found = app->CommandsByCaptionPath("Tools/Sub/Fail");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], app->FindCommand("T.cmdFail"));
  // A lower bound, so further skipped entries do not break the test.
  EXPECT_GE(app->Log().Count("MenuItemSkipped"), 3u);  // unknown, extension, cycle
  // Each command is created once and gets OnCreate at its first resolution.
  EXPECT_EQ(std::count(events.begin(), events.end(), "OnCreate Fail"), 1);
  EXPECT_EQ(app->FindCommand("T.cmdLoose")->Caption(), "Loose");
  // The class exists but is a menu, so it is not handed out as a command.
  EXPECT_EQ(app->FindCommand("T.clsMenu"), nullptr);
}

TEST_F(ApplicationTest, RunCommandGuardsBusyDisabledAndThrowingCommands) {
  app->Start(registry);
  // Drops the report left by the broken extension's start-up, so the counts below start from zero.
  reports.clear();
  failing->onClick = [](Command&) { throw host::Error(20004, "cmd", "disk full"); };
  // True means that the command was run, not that it succeeded: the error goes to the dialog and
  // does not reach the caller.
  EXPECT_TRUE(app->RunCommand("T.cmdFail"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "Unhandled error in T.cmdFail\r\n20004\r\ndisk full");
  // The busy state must end even when the handler throws, or the runs below would be refused.
  EXPECT_FALSE(app->IsBusy());

  // Something that is not a host error must be caught and reported as well.
  failing->onClick = [](Command&) { throw 42; };
  EXPECT_TRUE(app->RunCommand("T.cmdFail"));
  EXPECT_EQ(reports.size(), 2u);

  EXPECT_FALSE(app->RunCommand("T.cmdOff"));
  EXPECT_EQ(std::count(events.begin(), events.end(), "OnClick Off"), 0);

  // Both start as true, so the false values expected below prove that the handler ran and set
  // them.
  bool nestedRan = true, enabledWhileBusy = true;
  failing->onClick = [&](Command& c) {
    nestedRan = c.application->RunCommand("T.cmdA");
    enabledWhileBusy = c.application->CommandEnabled("T.cmdA");
  };
  EXPECT_TRUE(app->CommandEnabled("T.cmdA"));
  EXPECT_TRUE(app->RunCommand("T.cmdFail"));
  EXPECT_FALSE(nestedRan);
  EXPECT_FALSE(enabledWhileBusy);
  // The refusal goes to the log, and the unchanged report count shows that it is not treated as an
  // error.
  EXPECT_EQ(app->Log().Find("RunCommand").back().args, "T.cmdA: refused: busy");
  EXPECT_EQ(reports.size(), 2u);
}

TEST_F(ApplicationTest, SavesAndLoadsExtensionStreamsThroughTheDocument) {
  fixtures::TempDir dir;
  app->Start(registry);
  auto extension = std::dynamic_pointer_cast<Extension>(app->FindExtension("T.clsExtension"));
  extension->count = 7;
  extension->text = "Shapefile";
  std::string path = dir / "doc.qmd";
  app->SaveDocument(path);
  EXPECT_EQ(app->Paths()[0], path);

  // Shares the registry but gets its own extension from the factory, so the values 7 and
  // "Shapefile" can only have come from the file.
  auto second = std::make_shared<host::Application>();
  second->ErrorDialog()->SetPresenter([this](const std::string& text, bool) { reports.push_back(text); });
  second->Start(registry, path);
  auto loaded = std::dynamic_pointer_cast<Extension>(second->FindExtension("T.clsExtension"));
  EXPECT_EQ(loaded->count, 7);
  EXPECT_EQ(loaded->text, "Shapefile");
  second->Shutdown();

  // A document without the stream: no Load call.
  events.clear();
  auto third = std::make_shared<host::Application>();
  third->ErrorDialog()->SetPresenter([](const std::string&, bool) {});
  // Written directly from an empty document, so it holds no stream for the extension.
  host::WriteMapDocument(host::MapDocument(), dir / "plain.qmd");
  third->Start(registry, dir / "plain.qmd");
  // The second application recorded a Load of its own, which is why the events were cleared before
  // this part.
  EXPECT_EQ(std::count(events.begin(), events.end(), "Load"), 0);
  third->Shutdown();
}

TEST_F(ApplicationTest, ShutdownReleasesCommandsThenShutsExtensionsDown) {
  app->Start(registry);
  events.clear();
  app->Shutdown();
  // Commands go before extensions. The broken extension is shut down too, and T.cmdLoose is absent
  // because nothing created it.
  std::vector<std::string> expected = {"release &Alpha && Co", "release Off", "Shutdown", "Broken Shutdown"};
  // The failing command is still held by the fixture, so it is not released here.
  EXPECT_EQ(events, expected);
}

}  // namespace
