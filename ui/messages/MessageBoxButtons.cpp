/*
 * Turns a layout number into captions, positions and visibility for three command buttons. The
 * switch picks one set of lefts, a caption for the first button and two show flags, and one helper
 * applies them, so the layouts differ only in their data. The first button's visibility is not
 * touched in any layout.
 */
#include "ui/messages/MessageBoxButtons.h"

#include "platform/forms/Buttons.h"
#include "ui/messages/MessageBoxRecords.h"

namespace quarnel {

namespace {

void PlaceIfGiven(forms::CommandButton& button, const std::optional<int32_t>& left) {
  // Zero is a real position here: an optional holding 0 moves the button to the left edge, and
  // only an empty one leaves it in place.
  if (left) button.SetLeft(*left);
}

// The first control access loads the box, so the layout applies to the
// loaded controls.
void Apply(const ButtonLefts& lefts, const char* firstCaption, bool showNo, bool showCancel, forms::CommandButton& yes,
           forms::CommandButton& no, forms::CommandButton& cancel) {
  yes.SetCaption(firstCaption);
  PlaceIfGiven(yes, lefts.yes);
  PlaceIfGiven(no, lefts.no);
  no.SetVisible(showNo);
  PlaceIfGiven(cancel, lefts.cancel);
  cancel.SetVisible(showCancel);
}

}  // namespace

void ApplyButtonLayout(int32_t layout, const ButtonLayoutPlaces& places, forms::CommandButton& yes,
                       forms::CommandButton& no, forms::CommandButton& cancel) {
  switch (layout) {
    case kLayoutYes:
      Apply(places.yes, "Yes", false, false, yes, no, cancel);
      break;
    case kLayoutOKCancel:
      Apply(places.okCancel, "OK", false, true, yes, no, cancel);
      break;
    case kLayoutYesNoCancel:
      Apply(places.yesNoCancel, "Yes", true, true, yes, no, cancel);
      break;
    case kLayoutOK:
      Apply(places.ok, "OK", false, false, yes, no, cancel);
      break;
    default:
      yes.Left();  // loads the box; the design layout stays
      break;
  }
}

}  // namespace quarnel
