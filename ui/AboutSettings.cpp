/*
 * Turns a JSON file into the about box's settings and escapes text for use inside links. Loading
 * starts from empty settings and fills them field by field, so an absent key leaves its text
 * empty, while a key of the wrong type ends the whole load with an error. The parameterless load
 * finds its file through the resource folder, which in turn rests on the library's folder unless
 * the environment names another.
 */
#include "ui/AboutSettings.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/host/Error.h"
#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"

namespace quarnel {

namespace {

// An absent key and a node that is no object both give "", but a present value of another type
// throws; LoadAboutSettings wraps that in its own error.
std::string Text(const nlohmann::json& node, const char* key) {
  if (!node.is_object() || !node.contains(key)) return "";
  const auto& value = node.at(key);
  if (!value.is_string()) throw std::runtime_error(std::string("'") + key + "' is not a text");
  return value.get<std::string>();
}

AboutLink Link(const nlohmann::json& node, const char* key) {
  if (!node.is_object() || !node.contains(key)) return {};
  const auto& link = node.at(key);
  return {Text(link, "text"), Text(link, "address")};
}

}  // namespace

// The function passes its own address because that lies inside the library, so the library is
// located and not the program that loaded it.
std::string LibraryFolder() { return os::ModuleFolder(reinterpret_cast<const void*>(&LibraryFolder)); }

std::string LibraryResourceFolder() {
  // A variable that is set but empty counts as unset.
  if (const char* dir = std::getenv("QUARNEL_RESOURCE_DIR"); dir && *dir) return dir;
  return LibraryFolder() + "/resources";
}

AboutSettings LoadAboutSettings() { return LoadAboutSettings(LibraryResourceFolder() + "/about.json"); }

AboutSettings LoadAboutSettings(const std::string& path) {
  AboutSettings settings;
  if (!os::FileExists(path)) return settings;
  try {
    const nlohmann::json root = nlohmann::json::parse(os::ReadFile(path));
    settings.webLink = Link(root, "webLink");
    // The guard is needed because at() throws on an absent key.
    if (root.contains("webLink")) settings.webTooltip = Text(root.at("webLink"), "tooltip");
    if (root.contains("contacts")) {
      const auto& contacts = root.at("contacts");
      settings.author = Link(contacts, "author");
      settings.contributor1 = Link(contacts, "contributor1");
      settings.contributor2 = Link(contacts, "contributor2");
    }
    settings.suggestionAddress = Text(root, "suggestionAddress");
    if (root.contains("introduction")) {
      const auto& paragraphs = root.at("introduction");
      std::string* targets[] = {&settings.paragraph1, &settings.paragraph2, &settings.paragraph3};
      // Stops at the shorter of the two lengths: two paragraphs leave paragraph3 empty, and a
      // fourth is ignored.
      for (size_t i = 0; i < 3 && i < paragraphs.size(); ++i) *targets[i] = paragraphs.at(i).get<std::string>();
    }
  } catch (const std::exception& error) {
    throw host::Error(host::err::CannotOpen, "AboutSettings",
                      "Cannot open '" + path + "' as the about box settings: " + error.what());
  }
  return settings;
}

std::string PercentEncode(const std::string& text, bool keepAt) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes above 127 positive, so c >> 4 stays within 0..15 as an index.
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~' || (keepAt && c == '@');
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      // Works byte by byte: a space (0x20) becomes "%20", and a UTF-8 character of two bytes
      // becomes two such groups.
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace quarnel
