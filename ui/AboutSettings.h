#pragma once
// The about box's texts and addresses, read from "about.json" in the
// library's resource folder, so that no name or address is built into the
// library.

#include <string>

namespace quarnel {

struct AboutLink {
  std::string text;     // what the label shows
  std::string address;  // a web address, or a mail address for a contact
};

struct AboutSettings {
  AboutLink webLink;
  std::string webTooltip;
  AboutLink author;
  AboutLink contributor1;
  AboutLink contributor2;
  std::string suggestionAddress;
  std::string paragraph1;
  std::string paragraph2;
  std::string paragraph3;
};

// The library's resource folder: $QUARNEL_RESOURCE_DIR, else "resources"
// beside the library.
std::string LibraryResourceFolder();
// The folder that holds the library file (no final "/").
std::string LibraryFolder();

// A missing file gives empty settings; a file that is not the expected JSON
// is error 20003 naming it.
AboutSettings LoadAboutSettings(const std::string& path);
AboutSettings LoadAboutSettings();

// Percent-encodes everything but the unreserved characters (and "@" when
// keepAt), so a text cannot add fields to a mail link.
std::string PercentEncode(const std::string& text, bool keepAt = false);

}  // namespace quarnel
