#pragma once
// What the library's two message boxes share: the application and extension
// a box answers to, its anchor list, anchoring the buttons and the grip, and
// writing the answer before the box unloads.

#include <functional>
#include <memory>
#include <string>

#include "platform/forms/Form.h"
#include "ui/AnchorObjectList.h"

namespace forms {
class CommandButton;
class Image;
}  // namespace forms

namespace host {
class Application;
}

namespace quarnel {

class clsExtension;

class MessageBoxForm : public forms::Form {
 protected:
  // The source is the name errors are reported from.
  MessageBoxForm(const std::string& name, const char* source);

  // Starts a new anchor list with No, Yes, Cancel and the grip held at the
  // bottom; the box adds its own controls and sets the form.
  void AnchorButtons(forms::CommandButton& no, forms::CommandButton& yes, forms::CommandButton& cancel,
                     forms::Image& grip);

  // Writes the answer into the extension and unloads the box; errors are
  // reported from the given procedure.
  void WriteAnswer(const std::function<void(clsExtension&)>& write, const char* procedure);

  void Form_Unload(int& cancel) override;

  const char* source_;
  std::shared_ptr<host::Application> application_;
  std::shared_ptr<clsExtension> extension_;
  std::unique_ptr<AnchorObjectList> anchors_;
};

}  // namespace quarnel
