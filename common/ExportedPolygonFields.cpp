/*
 * Keeps one field name per layer name in a single map shared by the whole process: storing a name
 * again replaces its field, and looking up an unknown one adds nothing.
 */
#include "common/ExportedPolygonFields.h"

#include <map>

namespace quarnel {
namespace {

std::map<std::string, std::string>& FieldByLayer() {
  static std::map<std::string, std::string> fields;
  return fields;
}

}  // namespace

void RememberExportedField(const std::string& layerName, const std::string& fieldName) {
  FieldByLayer()[layerName] = fieldName;
}

std::optional<std::string> ExportedFieldOf(const std::string& layerName) {
  const auto& fields = FieldByLayer();
  const auto found = fields.find(layerName);
  if (found == fields.end()) return std::nullopt;
  return found->second;
}

void ForgetExportedFields() { FieldByLayer().clear(); }

}  // namespace quarnel
