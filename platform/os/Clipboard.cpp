/*
 * Holds one process-wide pair of text and RTF and pushes it outward after each change. SetText and
 * SetRtf update the store and then call Publish, which prefers an installed system clipboard and
 * otherwise tries xclip, recording the route taken. The getters ask the installed system first and
 * fall back to the store when it has no callback for that format. Neither setter touches the other
 * format, so old RTF stays beside new text until Clear.
 */
#include "platform/os/Clipboard.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/CallRecorder.h"
#include "platform/os/ChildReaper.h"

extern char** environ;

namespace os {
namespace {

struct Store {
  std::string text;
  std::string rtf;
  bool hasText = false;
  bool hasRtf = false;
};

Store& TheStore() {
  static Store s;
  return s;
}

ClipboardSystem& System() {
  static ClipboardSystem system;
  return system;
}

// The publish callback alone decides; text and rtf are tested separately where they are read.
bool HasSystem() { return static_cast<bool>(System().publish); }

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string p = path;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    const std::string dir = p.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Hands the data to xclip on its stdin; xclip keeps serving the selection.
bool HandToX11(const std::string& data, const std::string& target) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display || !OnPath("xclip")) return false;
  int fds[2];
  // Without close-on-exec xclip would hold its own copy of the write end and never see the end of
  // its input; the dup2 copy on descriptor 0 stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {"xclip", "-selection", "clipboard", "-t", target, "-i"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "xclip", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    return false;
  }
  // If xclip exits early, write then fails with EPIPE instead of the signal ending the program;
  // the setting holds for the whole process.
  std::signal(SIGPIPE, SIG_IGN);
  size_t done = 0;
  bool ok = true;
  while (done < data.size()) {
    const ssize_t n = write(fds[1], data.data() + done, data.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Closing the write end is what tells xclip that the data is complete.
  close(fds[1]);
  ReapWhenDone(pid);
  return ok;
}

void Publish() {
  const Store& s = TheStore();
  const std::string text = WithPlatformLineEnds(s.text);
  if (HasSystem()) {
    System().publish(s.hasText ? &text : nullptr, s.hasRtf ? &s.rtf : nullptr);
    RecordCall("Clipboard", "System", std::to_string(s.text.size()) + " text bytes");
    return;
  }
  const char* rtfPref = std::getenv("QUARNEL_CLIPBOARD_RTF");
  bool x11 = false;
  // xclip is given one format per call: RTF when the variable is exactly 1 and the store has RTF,
  // otherwise the text.
  if (rtfPref && std::string(rtfPref) == "1" && s.hasRtf) {
    x11 = HandToX11(s.rtf, "text/rtf");
  } else if (s.hasText) {
    x11 = HandToX11(text, "UTF8_STRING");
  }
  RecordCall("Clipboard", x11 ? "X11" : "InProcess", std::to_string(s.text.size()) + " text bytes");
}

}  // namespace

std::string WithPlatformLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // The CR of a CR LF pair is dropped and its LF copied on the next turn: "a\r\nb\rc" becomes
  // "a\nb\nc".
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out += '\n';  // a lone CR ends a line too
    }
  }
  return out;
}

std::string WithCrLfLineEnds(const std::string& text) {
  // Reduced to LF first, so an existing CR LF does not gain a second CR: "a\r\nb\n" gives
  // "a\r\nb\r\n".
  const std::string lf = WithPlatformLineEnds(text);
  std::string out;
  out.reserve(lf.size() + lf.size() / 16);
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void Clipboard::Clear() {
  TheStore() = Store{};
  RecordCall("Clipboard", "Clear", "");
  if (HasSystem()) System().publish(nullptr, nullptr);
}

void Clipboard::SetText(const std::string& utf8) {
  TheStore().text = utf8;
  TheStore().hasText = true;
  Publish();
}

void Clipboard::SetRtf(const std::string& rtf) {
  TheStore().rtf = rtf;
  TheStore().hasRtf = true;
  Publish();
}

// With the window system's clipboard installed, what it holds now: the
// user may have copied in a box, or another program, since the store changed.
std::string Clipboard::GetText() {
  // An installed clipboard that holds no text reads as an empty string here; HasText tells the two
  // cases apart.
  if (HasSystem() && System().text) return WithCrLfLineEnds(System().text().value_or(""));
  return TheStore().text;
}

std::string Clipboard::GetRtf() {
  if (HasSystem() && System().rtf) return System().rtf().value_or("");
  return TheStore().rtf;
}

bool Clipboard::HasText() {
  if (HasSystem() && System().text) return System().text().has_value();
  return TheStore().hasText;
}

bool Clipboard::HasRtf() {
  if (HasSystem() && System().rtf) return System().rtf().has_value();
  return TheStore().hasRtf;
}

void Clipboard::SetSystem(ClipboardSystem system) { System() = std::move(system); }

}  // namespace os
