#pragma once
// The menu command "Calculate &TPI Raster...": shows the TPI dialog, runs
// Create_TPI on the request the dialog left in the extension and shows the
// report.

#include <memory>
#include <string>

#include "platform/host/Protocol.h"

namespace host {
class Application;
class MapDocument;
}  // namespace host

namespace quarnel {

class clsExtension;

class cmdTPI : public os::Object, public host::ICommand {
 public:
  cmdTPI();
  ~cmdTPI() override;
  std::string ClassName() const override { return "cmdTPI"; }

  bool Enabled() override;
  bool Checked() override;
  std::string Name() override;
  std::string Caption() override;
  std::string Tooltip() override;
  std::string Message() override;
  std::string HelpFile() override;
  std::string Category() override;
  int32_t HelpContextID() override;
  host::BitmapHandle Bitmap() override;
  void OnCreate(std::shared_ptr<os::Object> hook) override;
  void OnClick() override;

 private:
  std::shared_ptr<host::Application> application_;
  std::shared_ptr<host::MapDocument> document_;
  std::shared_ptr<clsExtension> extension_;
  host::BitmapHandle bitmap_ = 0;
};

}  // namespace quarnel
