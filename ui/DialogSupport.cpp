/*
 * Supplies what the tool dialogs share: a start folder for files, the lookup of the extension, and
 * the layout, placing and anchoring of windows. LoadParameterDialog joins the window helpers in a
 * fixed order, and the anchor list it returns does the work on later resizes.
 */
#include "ui/DialogSupport.h"

#include <cstdlib>

#include "common/Documents.h"
#include "common/OutputTarget.h"
#include "common/ToolContext.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/Control.h"
#include "platform/forms/Form.h"
#include "platform/host/Arrays.h"
#include "platform/host/Error.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/MapDocument.h"
#include "platform/os/Files.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "ui/AboutSettings.h"
#include "ui/AnchorObjectList.h"

namespace quarnel {

std::shared_ptr<clsExtension> FindQuarnelExtension(const std::shared_ptr<host::Application>& application) {
  if (!application) throw host::Error(host::err::ObjectNotSet, "Application");
  const host::IdentifierObject id(kExtensionProgID);
  return host::Query<clsExtension>(application->FindExtension(id));
}

void DesignBox(forms::ControlState& design, int32_t left, int32_t top, int32_t width, int32_t height) {
  design.Left = left;
  design.Top = top;
  design.Width = width;
  design.Height = height;
}

void DesignButton(forms::CommandButton& button, int32_t left, int32_t top, int32_t width, int32_t height,
                  const char* caption, int32_t tabIndex) {
  auto& d = button.Design();
  DesignBox(d, left, top, width, height);
  d.Caption = caption;
  d.TabIndex = tabIndex;
}

namespace {

// The library's folder and what lies below it (its docs and resources),
// and the installation's prefix that holds it.
bool InProgramFolders(const std::string& folder) {
  // Trailing separators go first so that equal folders compare equal. The "/" added to the prefix
  // keeps siblings out: for "/opt/q/lib", "/opt/q/lib/docs" is inside but "/opt/q/libs" is not.
  const std::string library = WithoutTrailingSeparator(LibraryFolder());
  const std::string f = WithoutTrailingSeparator(folder);
  return f == library || f.rfind(library + "/", 0) == 0 || f == os::PathFolder(library);
}

}  // namespace

std::string UserStartFolder(const ToolContext& context) {
  // Listed in order of preference; the first that exists outside the program's folders wins.
  std::vector<std::string> candidates;
  if (context.Document && !context.Document->Path().empty())
    candidates.push_back(os::PathFolder(os::AbsolutePath(context.Document->Path())));
  candidates.push_back(os::CurrentFolder());
  if (const char* home = std::getenv("HOME"); home && *home) candidates.emplace_back(home);
  for (const std::string& c : candidates) {
    const std::string folder = WithoutTrailingSeparator(c);
    if (!folder.empty() && os::PathExists(folder) && !InProgramFolders(folder)) return folder;
  }
  // The last resort, returned without the tests above.
  return WithoutTrailingSeparator(os::TempFolder());
}

void OpenUserManual() { OpenDoc("Brimwold_Tools.pdf", WithoutTrailingSeparator(LibraryFolder()) + "/docs"); }

void PlaceOnScreen(forms::Form& form, double screenFraction, double windowFraction) {
  form.SetLeft(os::CLng(forms::Screen::Width() / 2.0 - form.Width() / 2.0));
  // With both fractions 1/3, a window 3000 high on a screen 12000 high gets its top at 4000 - 1000
  // = 3000.
  form.SetTop(os::CLng(forms::Screen::Height() * screenFraction - form.Height() * windowFraction));
}

void FitHeightToButton(forms::Form& form, forms::Control& button) {
  // The button's top is measured inside the window but SetHeight takes the outer height, so the
  // difference is added back: 6000 outside and 5550 inside give 450.
  const int32_t border = os::CLng(static_cast<double>(form.Height() - form.ScaleHeight()));
  form.SetHeight(button.Top() + button.Height() + border);
}

std::unique_ptr<AnchorObjectList> LoadParameterDialog(forms::Form& form, forms::Control& ok,
                                                      const std::vector<ControlAnchor>& anchors) {
  form.SetTopmost(true);
  // Uses the height the form has before the next step fits it.
  PlaceOnScreen(form, 1.0 / 3.0, 1.0 / 3.0);
  FitHeightToButton(form, ok);
  auto list = std::make_unique<AnchorObjectList>();
  // Recorded after the fitting, so the stored distances belong to the final layout. Attaching the
  // form comes last, so the fitting itself re-places nothing.
  for (const auto& a : anchors) list->Item(*a.control).SetAnchors(a.horizontal, a.vertical);
  list->SetForm(&form);
  // The caller must keep the list for as long as the controls should follow the form, since
  // destroying it disconnects the resize handler.
  return list;
}

}  // namespace quarnel
