// Side dialogs on screen: a dialog opened from a modal one, a form that
// would land over its opener's buttons or a message box Qt would centre on
// it, opens beside its opener, whose buttons stay in sight.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include "platform/forms/MessageBox.h"
#include "platform/screen/ScreenUnits.h"
#include "tests/platform/screen/ScreenTestForms.h"
#include "tests/platform/screen/ScreenTestSupport.h"

namespace screentest {
namespace {

// A small dialog with one button, as the class-name dialogs are.
class frmSide : public forms::Form {
 public:
  forms::CommandButton cmdOK{this, "cmdOK"};
  frmSide() : Form("frmSide") {
    Design().Caption = " Rename Classes:";
    Design().BorderStyle = 3;
    Design().Width = 3525 + 90;
    Design().Height = 2400 + 420;
    cmdOK.Design().Left = 2370;
    cmdOK.Design().Top = 1900;
    cmdOK.Design().Width = 825;
    cmdOK.Design().Height = 345;
    cmdOK.Design().Caption = "OK";
    cmdOK.Click = [this] { forms::Unload(*this); };
  }
};

// The opener's buttons the window covers, by name.
std::vector<std::string> CoveredButtons(QWidget* window, QWidget* opener) {
  std::vector<std::string> covered;
  const QRect own = window->frameGeometry();
  for (QAbstractButton* b : opener->findChildren<QAbstractButton*>()) {
    if (b->window() != opener || !b->isVisible()) continue;
    if (own.intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
      covered.push_back(b->objectName().isEmpty() ? b->metaObject()->className() : b->objectName().toStdString());
  }
  return covered;
}

TEST_F(OnScreen, ASideDialogOverItsOpenersButtonsOpensBesideIt) {
  auto opener = forms::MakeForm<frmKinds>();
  auto side = forms::MakeForm<frmSide>();
  ShowModal(*opener, [&] {
    QWidget* openerWindow = driver->WindowOf(*opener);
    // Placed right over the opener's OK, Cancel and Change buttons.
    const QPoint buttons = driver->WidgetOf(opener->cmdCancel)->mapToGlobal(QPoint(0, 0));
    side->SetLeft(screen::Twips(buttons.x() - 40));
    side->SetTop(screen::Twips(buttons.y() - 60));
    ShowModal(*side, [&] {
      QWidget* sideWindow = driver->WindowOf(*side);
      EXPECT_EQ(CoveredButtons(sideWindow, openerWindow), std::vector<std::string>{});
      EXPECT_TRUE(QApplication::primaryScreen()->availableGeometry().contains(sideWindow->frameGeometry()));
    });
  });
}

TEST_F(OnScreen, AMessageBoxOpensBesideTheDialogThatAsksNotOverItsButtons) {
  // A small dialog whose button spans its middle, where Qt centres a message box.
  auto opener = forms::MakeForm<frmSide>();
  auto& button = opener->cmdOK.Design();
  button.Left = 0;
  button.Top = 600;
  button.Width = 3525;
  button.Height = 1200;
  std::vector<std::string> covered = {"not shown"};
  ShowModal(*opener, [&] {
    QWidget* openerWindow = driver->WindowOf(*opener);
    openerWindow->activateWindow();
    AnswerNextDialog([&](QWidget* box) {
      QTest::qWait(50);  // it moves once it has its size
      covered = CoveredButtons(box, openerWindow);
      static_cast<QMessageBox*>(box)->accept();
    });
    forms::MsgBox("File Deleted...");
  });
  EXPECT_EQ(covered, std::vector<std::string>{});
}

}  // namespace
}  // namespace screentest
