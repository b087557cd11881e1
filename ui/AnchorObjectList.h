#pragma once
// The anchored controls of one form, in registration order. Once the form is
// set, every resize of the form re-places every registered control.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/AnchorObject.h"

namespace forms {
class Form;
class Control;
}  // namespace forms

namespace quarnel {

class AnchorObjectList {
 public:
  AnchorObjectList() = default;
  ~AnchorObjectList();
  AnchorObjectList(const AnchorObjectList&) = delete;
  AnchorObjectList& operator=(const AnchorObjectList&) = delete;

  // Keeps the form and follows its resizes from now on.
  void SetForm(forms::Form* form);
  forms::Form* Form() const { return form_; }

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // The control's record, appended on the first request (found by identity).
  AnchorObject& Item(forms::Control& control);
  // 1-based position of the control's record; 0 when it has none.
  int32_t IndexOf(const forms::Control& control) const;
  // Removes the control's record; a control without one is error 5.
  void Remove(const forms::Control& control);
  // Every record proportional (0, 0) from the current places.
  void SetAnchors();
  void DoAnchors();

 private:
  void mForm_Resize() { DoAnchors(); }

  std::vector<std::unique_ptr<AnchorObject>> items_;
  forms::Form* form_ = nullptr;
  int subscription_ = 0;
};

}  // namespace quarnel
