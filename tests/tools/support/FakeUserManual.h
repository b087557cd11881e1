#pragma once
// The user manual in a stand-in library folder, and a shell that records
// what it is asked to open instead of opening it; both undone at the end.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/Files.h"
#include "platform/os/ShellOpen.h"
#include "tests/fixtures/Fixtures.h"

namespace quarnel {

class FakeUserManual {
 public:
  FakeUserManual() {
    os::CreateFolder(library / "docs");
    std::ofstream(library / "docs/Brimwold_Tools.pdf") << "x";
    setenv("QUARNEL_LIBRARY_DIR", library.path().c_str(), 1);
    os::SetShellOpener([this](const std::string& target, const std::string&) {
      opened.push_back(target);
      return true;
    });
  }
  ~FakeUserManual() {
    os::SetShellOpener(nullptr);
    unsetenv("QUARNEL_LIBRARY_DIR");
  }
  FakeUserManual(const FakeUserManual&) = delete;
  FakeUserManual& operator=(const FakeUserManual&) = delete;

  std::string Path() const { return library / "docs/Brimwold_Tools.pdf"; }

  fixtures::TempDir library;
  std::vector<std::string> opened;  // what the shell was asked to open
};

}  // namespace quarnel
