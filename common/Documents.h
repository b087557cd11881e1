#pragma once
// Opening documents with the desktop's handler and writing small text files.

#include <memory>
#include <string>

namespace host {
class Application;
}

namespace quarnel {

// The full path of the open map document ("" while it was never saved).
std::string GetMxDocPath(const std::shared_ptr<host::Application>& application);

// The folder of the open map document, where the tools propose their
// outputs; while the document was never saved, the temporary folder
// (GetFullFileString of TempPathLocation), as for a remembered folder that
// no longer exists. Never the session's own folder: it goes at shut-down,
// and outputs there with it.
std::string MapDocumentFolder(const std::shared_ptr<host::Application>& application);

// Opens folder/fileName with the desktop's default action (folder given
// with or without its final "/"); a missing file is a "Missing File:" notice,
// a file no program could open an "Unable to Open File:" notice naming it.
void OpenDoc(const std::string& fileName, const std::string& folder);

// Opens a web or mail link with the desktop's handler; when no program could
// open it, an "Unable to Open Link:" notice names `shown` (the address as the
// user would write it).
void OpenAddress(const std::string& link, const std::string& shown);

// Writes text and one CR LF to path. An existing file is replaced only with
// overwrite or after the user's OK, and never lost before the new text is
// safely on disk; a file the user may not change is a notice. True when the
// text was written.
bool WriteTextFile(const std::string& path, const std::string& text, bool overwrite);

}  // namespace quarnel
