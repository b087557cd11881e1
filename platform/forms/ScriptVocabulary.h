#pragma once
// The words of a dialog script: every action ("do") with the keys it takes.
// The scripted driver checks scripts against this table and the script
// reference is written from it, so the two cannot drift apart.

#include <string>
#include <vector>

namespace forms {

// What an action works on, which decides when it runs.
enum class ScriptTarget {
  Control,  // a control of a form: runs when the form takes user actions
  Form,     // the form itself
  Dialog,   // answers a message box, file, browse or printer dialog when it appears
  Clock,    // moves the script's clock
};

struct ScriptKey {
  std::string name;
  bool required = false;
  std::string meaning;
};

struct ScriptVerb {
  std::string name;  // the "do" value
  ScriptTarget target = ScriptTarget::Control;
  std::string summary;
  std::vector<ScriptKey> keys;  // every key besides "do"
  std::string example;          // one action as JSON
};

// In the order the reference lists them.
const std::vector<ScriptVerb>& ScriptVerbs();
// Null for an unknown word.
const ScriptVerb* FindScriptVerb(const std::string& name);

}  // namespace forms
