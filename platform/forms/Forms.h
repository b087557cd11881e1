#pragma once
// Everything a dialog needs from the forms facility.

#include "platform/forms/Buttons.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Control.h"
#include "platform/forms/DoEvents.h"
#include "platform/forms/Driver.h"
#include "platform/forms/Form.h"
#include "platform/forms/Lists.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/RichText.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TabStrip.h"
#include "platform/forms/TextControls.h"
#include "platform/forms/Timer.h"
#include "platform/forms/Units.h"
