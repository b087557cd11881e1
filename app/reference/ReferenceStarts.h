#pragma once
// Where the script reference's looks start besides each command's first
// dialog: scripts that walk each wizard to its later steps and put dialogs
// into the states that show further controls (an option chosen, a tab
// picked), on the reference document. A change to a dialog that breaks a
// walk fails the reference check, naming the walk.

#include <string>
#include <vector>

#include "app/FormExplorer.h"
#include "app/reference/ReferenceDocument.h"

namespace reference {

std::vector<app::LookStart> LookStartsOf(const std::string& progID, const ReferenceDocument& document);

}  // namespace reference
