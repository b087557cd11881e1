#pragma once
// What every menu command of the library shares: the 16 x 16 bitmap loaded
// at creation, the application, its document and the extension kept by
// OnCreate, and the members that are the same for all of them (enabled,
// never checked, no tooltip, no help, the "Brimwold Tools" category). A
// command supplies its name, caption, message and OnClick.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/app/Protocol.h"

namespace host {
class Application;
class MapDocument;
}  // namespace host

namespace quarnel {

class clsExtension;

class CommandBase : public os::Object, public host::ICommand {
 public:
  // `className` is the command's class; `moduleName` names its module in
  // error reports where that is not the class's own name.
  CommandBase(std::string className, int32_t bitmapResource, std::string moduleName = {});
  ~CommandBase() override;
  std::string ClassName() const override { return className_; }

  bool Enabled() override { return true; }
  bool Checked() override { return false; }
  std::string Tooltip() override { return ""; }
  std::string HelpFile() override { return ""; }
  std::string Category() override { return "Brimwold Tools"; }
  int32_t HelpContextID() override { return 0; }
  host::BitmapHandle Bitmap() override { return bitmap_; }
  void OnCreate(std::shared_ptr<os::Object> hook) override;

 protected:
  // The module the command's error reports name.
  const std::string& SourceName() const { return source_; }
  std::shared_ptr<host::Application> application_;
  std::shared_ptr<host::MapDocument> document_;
  std::shared_ptr<clsExtension> extension_;

 private:
  std::string className_;
  std::string source_;
  host::BitmapHandle bitmap_ = 0;
};

}  // namespace quarnel
