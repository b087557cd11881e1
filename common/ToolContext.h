#pragma once
// What a command hands its dialog and its computation: the application, the
// open map document and the extension object. Wizards also carry their mode.

#include <cstdint>
#include <memory>

namespace host {
class Application;
class MapDocument;
}  // namespace host

namespace quarnel {

class clsExtension;

struct ToolContext {
  std::shared_ptr<host::Application> Application;
  std::shared_ptr<host::MapDocument> Document;
  std::shared_ptr<clsExtension> Extension;
  int32_t WizardMode = 0;
};

}  // namespace quarnel
