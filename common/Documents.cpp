/*
 * Finds the open map document, opens files and links with the desktop's handler, and saves small
 * texts. The path lookup, both open routines and the writer catch their own errors and report them
 * at top level, so a caller sees an empty string, a plain return or false instead of an exception.
 * The folder lookup builds on the path lookup and needs no handler for that call. Expected
 * failures, such as a missing file, are told in message boxes and do not pass through the error
 * reporter.
 */
#include "common/Documents.h"

#include <unistd.h>

#include "common/ErrorHandling.h"
#include "common/ModuleNames.h"
#include "common/Paths.h"
#include "common/TextHelpers.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/app/Application.h"
#include "platform/os/ShellOpen.h"
#include "platform/os/TextFiles.h"

namespace quarnel {

std::string GetMxDocPath(const std::shared_ptr<host::Application>& application) {
  try {
    if (!application) RaiseError(host::err::ObjectNotSet, os::StandardDescription(host::err::ObjectNotSet));
    const std::vector<std::string> paths = application->Paths();
    // The last entry is taken as the document, and back() on an empty vector is undefined, so an
    // empty list is turned into an error that can be reported.
    if (paths.empty())
      RaiseError(host::err::SubscriptOutOfRange, os::StandardDescription(host::err::SubscriptOutOfRange));
    return paths.back();
  } catch (...) {
    HandleProcedureError(true, "GetMxDocPath", kAmlFuncModule);
    return "";
  }
}

std::string MapDocumentFolder(const std::shared_ptr<host::Application>& application) {
  const std::string document = GetMxDocPath(application);
  // An empty path also follows a failed lookup, which has been reported by then, so both cases end
  // in the temporary folder.
  if (!document.empty()) return ReturnDir(document);
  return GetFullFileString(TempPathLocation());
}

void OpenDoc(const std::string& fileName, const std::string& folder) {
  try {
    // Either kind of slash counts as final: "/data" and "/data/" with "a.txt" both give
    // "/data/a.txt".
    const bool hasSeparator = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    const std::string fullPath = folder + (hasSeparator ? "" : "/") + fileName;
    if (FileExists(fullPath)) {
      // The full path, so that the handler finds the file whatever folder it starts in.
      if (!os::ShellOpen(fullPath, folder))
        forms::MsgBox(std::string("No program on this computer could open the following file:") + kCrLf + kCrLf +
                          fullPath + kCrLf + kCrLf + "Please open it with a program of your choice.",
                      forms::vbOKOnly, "Unable to Open File:");
      // Leaves here even when no program opened the file, so that the missing-file notice below is
      // not shown as well.
      return;
    }
    forms::MsgBox(
        std::string("Unable to find the following file:") + kCrLf + kCrLf + fullPath + kCrLf + kCrLf + "Bailing out...",
        forms::vbOKOnly, "Missing File:");
  } catch (...) {
    HandleProcedureError(true, "OpenDoc", kGeneralOperationsModule);
  }
}

void OpenAddress(const std::string& link, const std::string& shown) {
  try {
    if (!os::ShellOpen(link))
      forms::MsgBox(
          std::string("No program on this computer could open the following address:") + kCrLf + kCrLf + shown,
          forms::vbOKOnly, "Unable to Open Link:");
  } catch (...) {
    HandleProcedureError(true, "OpenAddress", kGeneralOperationsModule);
  }
}

bool WriteTextFile(const std::string& path, const std::string& text, bool overwrite) {
  try {
    // Any existing entry counts, hidden files included: none is replaced unasked.
    const bool exists = ExistFileDir(path);
    if (exists && !overwrite) {
      const int answer = forms::MsgBox(std::string("File Already Exists!") + kCrLf + kCrLf + "  --> " + path + kCrLf +
                                           kCrLf + "Click 'OK' to overwrite the file, or 'CANCEL' to quit...",
                                       forms::vbOKCancel, "File Exists:");
      // Any answer but OK leaves the existing file untouched.
      if (answer != forms::vbOK) return false;
    }
    // Asked only for an existing entry, because access() also fails for a path that does not exist
    // and would refuse every new file. The check holds with overwrite set too: a rename needs
    // write permission on the folder, not on the file it replaces.
    if (exists && ::access(path.c_str(), W_OK) != 0) {
      // A file the user made read-only is not replaced behind their back.
      forms::MsgBox("Unable to delete " + path + kCrLf + kCrLf +
                        "It may be open in another application.  Please delete this file manually or save the text "
                        "to a new filename.",
                    forms::vbOKOnly, "Unable to Delete File:");
      return false;
    }
    // Written next to the target and renamed over it: the old file stays
    // whole until the new text is on disk.
    os::WriteTextFile(path, text + kCrLf);
    return true;
  } catch (...) {
    HandleProcedureError(true, "WriteTextFile", kGeneralOperationsModule);
    return false;
  }
}

}  // namespace quarnel
