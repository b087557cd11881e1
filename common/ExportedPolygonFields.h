#pragma once
// The numeric field each polygon layer was last exported for R on. The
// exported column, and so the variable R names, carries the layer's name
// only; the land-facet import, matching those variables with layers again,
// proposes the field the export read rather than the layer's first one.
// Kept for the session, by layer name.

#include <optional>
#include <string>

namespace quarnel {

void RememberExportedField(const std::string& layerName, const std::string& fieldName);
// The field last exported for the layer of that name, if any.
std::optional<std::string> ExportedFieldOf(const std::string& layerName);
// Forgets every layer (tests).
void ForgetExportedFields();

}  // namespace quarnel
