#pragma once
// A modeless frame hosting a form (the progress meters use one). Sizes are in
// pixels: the hosted form's outer size in twips divided by 15.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/Error.h"

namespace forms {
class Form;
}

namespace host {

class ModelessFrame : public os::Object {
 public:
  std::string ClassName() const override { return "ModelessFrame"; }
  // Hosts the form, loading it when it is not loaded.
  void Create(std::shared_ptr<forms::Form> form);
  std::shared_ptr<forms::Form> Form() const { return form_; }

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  bool Visible() const;
  void SetVisible(bool visible);  // Show(vbModeless) / Hide()
  int32_t Height() const;
  void SetHeight(int32_t pixels);  // fires the form's resize
  int32_t Width() const;
  void SetWidth(int32_t pixels);
  int32_t Left() const;
  void SetLeft(int32_t pixels);
  int32_t Top() const;
  void SetTop(int32_t pixels);

 private:
  forms::Form& Hosted() const;
  std::shared_ptr<forms::Form> form_;
};

}  // namespace host
