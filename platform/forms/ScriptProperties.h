#pragma once
// What a script's "assert" may read: control and form properties as JSON
// values, and the comparison that lets true and 1, and 5 and "5", match.

#include <nlohmann/json.hpp>
#include <string>

namespace forms {

class Control;
class Form;

// DriverError for a property the control or form does not have.
nlohmann::json ReadControlProperty(Control& c, const std::string& property);
nlohmann::json ReadFormProperty(Form& f, const std::string& property);
bool PropertyMatches(const nlohmann::json& actual, const nlohmann::json& expected);

}  // namespace forms
