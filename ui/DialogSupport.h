#pragma once
// Small pieces the shared dialogs have in common: finding the extension,
// design places of controls, placing a window and fitting its height to a
// button.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace forms {
class Form;
class Control;
class CommandButton;
struct ControlState;
}  // namespace forms

namespace host {
class Application;
}

namespace quarnel {

class AnchorObjectList;
class clsExtension;
struct ToolContext;

// Where a file dialog starts when the user has chosen no folder yet: the map
// document's folder, else the current folder, else the home folder; never
// a folder of the program's own installation (the library's folder, what
// lies below it and the prefix holding it), where nothing of the user's belongs and an output
// would be written into the installation. No final "/".
std::string UserStartFolder(const ToolContext& context);

// The application's extension, found by "Quarnel.clsExtension" (error 91
// when the application is missing or holds no such extension).
std::shared_ptr<clsExtension> FindQuarnelExtension(const std::shared_ptr<host::Application>& application);

// The design place and size of a control (twips).
void DesignBox(forms::ControlState& design, int32_t left, int32_t top, int32_t width, int32_t height);

// A command button's design place, size, caption and tab index.
void DesignButton(forms::CommandButton& button, int32_t left, int32_t top, int32_t width, int32_t height,
                  const char* caption, int32_t tabIndex);

// Left centred on the screen; the top puts the given fraction of the window's
// height at the given fraction of the screen's height (outer sizes, twips).
void PlaceOnScreen(forms::Form& form, double screenFraction, double windowFraction);

// Moves and sizes a control at design time and sets its tab order.
template <class C>
void Place(C& c, int32_t left, int32_t top, int32_t width, int32_t height, int32_t tab) {
  auto& d = c.Design();
  DesignBox(d, left, top, width, height);
  d.TabIndex = tab;
}
// What every Manual button of the tool dialogs does: the user manual
// "Brimwold_Tools.pdf" in the folder "docs" beside the library.
void OpenUserManual();
// The window's height becomes the button's bottom plus the non-client height.
void FitHeightToButton(forms::Form& form, forms::Control& button);

// A control and the horizontal and vertical anchor modes it follows the
// form's size with.
struct ControlAnchor {
  forms::Control* control;
  int32_t horizontal, vertical;
};
// What the parameter dialogs do on loading: topmost, placed a third down the
// screen, fitted to the OK button, the controls anchored in the given order.
std::unique_ptr<AnchorObjectList> LoadParameterDialog(forms::Form& form, forms::Control& ok,
                                                      const std::vector<ControlAnchor>& anchors);

}  // namespace quarnel
