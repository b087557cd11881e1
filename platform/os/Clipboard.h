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

// The program's texts end their lines with CR LF; plain text on the window
// system's clipboard ends them as this platform does, with LF, or every line
// pasted into a terminal would be followed by an empty one. RTF keeps its
// own line ends (its control words need none).
std::string WithPlatformLineEnds(const std::string& text);
// A pasted text's lines ended again as the program's texts end them.
std::string WithCrLfLineEnds(const std::string& text);

struct ClipboardSystem {
  // Takes the store's contents after each change (the plain text with the
  // platform's line ends); null for a format it lacks.
  std::function<void(const std::string* text, const std::string* rtf)> publish;
  // What the system's clipboard holds now in each format (nothing: not that
  // format); GetText ends the plain text's lines with CR LF.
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
