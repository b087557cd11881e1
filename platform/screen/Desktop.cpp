#include "platform/screen/Desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>

#include "platform/screen/MainWindow.h"

namespace screen {

namespace {

// Ends the loop when the window really closed (a refused close keeps it open).
class ClosingWindow : public MainWindow {
 public:
  ClosingWindow(std::shared_ptr<host::Application> application, std::string path, QEventLoop& loop)
      : MainWindow(std::move(application), std::move(path)), loop_(loop) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    MainWindow::closeEvent(event);
    if (event->isAccepted()) loop_.quit();
  }

 private:
  QEventLoop& loop_;
};

}  // namespace

void RunDesktop(std::shared_ptr<host::Application> application, const std::string& documentPath) {
  QEventLoop loop;
  ClosingWindow window(std::move(application), documentPath, loop);
  window.show();
  loop.exec();
}

}  // namespace screen
