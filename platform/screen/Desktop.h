#pragma once
// The desktop window's life: shown, the screen's events run until it closes.

#include <memory>
#include <string>

namespace host {
class Application;
}

namespace screen {

// Opens the main window on the application's document and returns when the
// user has closed it (the document saved or not, as the user said).
void RunDesktop(std::shared_ptr<host::Application> application, const std::string& documentPath);

}  // namespace screen
