#pragma once
// The clipboard: an in-process store of plain text and RTF. A screen layer
// makes it the window system's clipboard itself (ClipboardSystem), so that
// what the program copies is what its own boxes and other programs paste;
// without one, the store is handed to the X11 CLIPBOARD selection through
// xclip when a display is present.

#include <functional>
#include <optional>
#include <string>

namespace os {

struct ClipboardSystem {
  // Takes the store's contents after each change; null for a format it lacks.
  std::function<void(const std::string* text, const std::string* rtf)> publish;
  // What the system's clipboard holds now in each format (nothing: not that format).
  std::function<std::optional<std::string>()> text;
  std::function<std::optional<std::string>()> rtf;
};

class Clipboard {
 public:
  static void Clear();
  static void SetText(const std::string& utf8);
  static void SetRtf(const std::string& rtf);
  static std::string GetText();
  static std::string GetRtf();
  static bool HasText();
  static bool HasRtf();
  // Installs the window system's clipboard; an empty one restores the
  // in-process store (and xclip).
  static void SetSystem(ClipboardSystem system);
};

}  // namespace os
