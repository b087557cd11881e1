// Forms on screen: each control kind becomes its widget at the form's place,
// real clicks and keys fire the same events a script's actions fire, and
// what the form's code changes shows at once.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTextEdit>
#include <chrono>
#include <filesystem>

#include "platform/forms/DoEvents.h"
#include "platform/forms/MessageBox.h"
#include "platform/screen/ScreenUnits.h"
#include "tests/platform/screen/ScreenTestForms.h"
#include "tests/platform/screen/ScreenTestSupport.h"

namespace screentest {
namespace {

using screen::Px;
using Log = std::vector<std::string>;

// A point 8 pixels from the left edge at half height, where a check box or option button draws its
// mark. For a widget 20 pixels high it is (8, 10). A click at the centre of a wide widget could
// miss both the mark and its caption.
QPoint Indicator(QWidget* w) { return QPoint(8, w->height() / 2); }

// One table drives the comparison of class, parent, position and text; the properties that only
// some kinds have are checked one by one after the loop.
TEST_F(OnScreen, EveryControlKindIsRenderedWhereTheFormPutsIt) {
  auto form = forms::MakeForm<frmKinds>();
  struct Case {
    const char* control;
    const char* widgetClass;
    const char* parent;  // the window or a container
    QString text;        // the caption or text shown ("" when none)
  } cases[] = {
      {"lblTitle", "QLabel", "frmKinds", "Title"},  // the access key's "&" is not shown
      {"txtName", "QLineEdit", "frmKinds", "design"},
      {"txtNotes", "QPlainTextEdit", "frmKinds", ""},
      {"cmdOK", "QPushButton", "frmKinds", "OK"},
      {"cmdChange", "QPushButton", "frmKinds", "C&hange"},
      {"chkNull", "QCheckBox", "frmKinds", "Ignore NoData"},
      {"fraShape", "QGroupBox", "frmKinds", "Shape"},
      {"optCircle", "QRadioButton", "fraShape", "Circle"},
      {"picUnits", "QLabel", "frmKinds", ""},
      {"optCells", "QRadioButton", "picUnits", "Cells"},
      {"lstLayers", "QListWidget", "frmKinds", ""},
      {"lstChecks", "QListWidget", "frmKinds", ""},
      {"cbxList", "QComboBox", "frmKinds", "dem"},
      {"cbxEdit", "QComboBox", "frmKinds", ""},
      {"tabPages", "QTabBar", "frmKinds", ""},
      {"rtbReport", "QTextEdit", "frmKinds", ""},
      {"imgMark", "QLabel", "frmKinds", ""},
  };
  // Set as a design value before the form is shown, so the closed list already reads "dem", its
  // row 0.
  form->cbxList.Design().ListIndex = 0;
  ShowModal(*form, [&] {
    QWidget* window = driver->WindowOf(*form);
    EXPECT_EQ(window->windowTitle(), "Every kind");
    // The form's design size is 9090 by 7620; taking off 90 and 420 leaves the 9000 by 7200
    // expected here.
    EXPECT_EQ(window->size(), QSize(Px(9000), Px(7200)));  // the client area, without the border metrics
    for (const Case& c : cases) {
      SCOPED_TRACE(c.control);
      forms::Control& control = *form->Control(c.control);
      QWidget* w = driver->WidgetOf(control);
      ASSERT_NE(w, nullptr);
      EXPECT_STREQ(w->metaObject()->className(), c.widgetClass);
      EXPECT_EQ(w->parentWidget()->objectName().toStdString(), c.parent);
      EXPECT_TRUE(w->isVisible());
      // A child of the picture box sits one pixel further in, because its position counts from
      // inside the box's border. So optCells, at 120, is expected at Px(120) + 1; children of the
      // window and of the frame get no offset.
      const int border = std::string(c.parent) == "picUnits" ? 1 : 0;
      EXPECT_EQ(w->geometry(), QRect(Px(control.Left()) + border, Px(control.Top()) + border, Px(control.Width()),
                                     Px(control.Height())));
      // The casts name unrelated widget classes, so at most one of them fills this. Lists, the tab
      // bar and the multi-line boxes match none, stay empty and agree with the "" in their rows,
      // which says nothing about their content.
      QString shown;
      if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
      if (auto* e = qobject_cast<QLineEdit*>(w)) shown = e->text();
      // A button's text keeps its access key mark, hence "C&hange" in the table, while the label's
      // row expects "Title" without it.
      if (auto* b = qobject_cast<QAbstractButton*>(w)) shown = b->text();
      if (auto* g = qobject_cast<QGroupBox*>(w)) shown = g->title();
      if (auto* cb = qobject_cast<QComboBox*>(w)) shown = cb->currentText();
      EXPECT_EQ(shown, c.text);
    }
    EXPECT_TRUE(Widget<QRadioButton>(*form, "optCircle")->isChecked());
    EXPECT_TRUE(Widget<QComboBox>(*form, "cbxEdit")->isEditable());
    EXPECT_FALSE(Widget<QComboBox>(*form, "cbxList")->isEditable());
    EXPECT_EQ(Widget<QListWidget>(*form, "lstMulti")->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_TRUE(Widget<QListWidget>(*form, "lstChecks")->item(0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(Widget<QTabBar>(*form, "tabPages")->count(), 2);
    EXPECT_TRUE(Widget<QTextEdit>(*form, "rtbReport")->isReadOnly());
    EXPECT_EQ(driver->WidgetOf(form->tmrTick), nullptr);  // a timer has nothing on screen
    // Focus starts where the form puts it: the first tab stop.
    EXPECT_EQ(window->focusWidget(), driver->WidgetOf(form->txtName));
  });
}

// The cases run in order on one form that stays open, and later ones build on earlier ones: the
// digits typed into txtNbr leave "12", and the backspace case then expects "1". Reordering the
// rows breaks them. The drop-down list starts with no row chosen, so one Down lands on row 0.
TEST_F(OnScreen, RealClicksAndKeysFireTheFormsEvents) {
  auto form = forms::MakeForm<frmKinds>();
  struct Case {
    const char* what;
    std::function<void()> input;
    Log events;
    std::function<bool()> state;
  } cases[] = {
      {"a click on a label",
       [&] { QTest::mouseClick(Widget<QLabel>(*form, "lblTitle"), Qt::LeftButton); },
       {"lblTitle.Click"},
       [] { return true; }},
      {"typing goes through the key filter",
       [&] {
         auto* e = Widget<QLineEdit>(*form, "txtNbr");
         // Three keys give three KeyPress events but two Change events: the filter turns "a" into
         // 0, so the text does not change for it.
         QTest::keyClicks(e, "1a2");
       },
       {"txtNbr.KeyPress", "txtNbr.Change", "txtNbr.KeyPress", "txtNbr.KeyPress", "txtNbr.Change"},
       [&] { return form->txtNbr.Text() == "12" && Widget<QLineEdit>(*form, "txtNbr")->text() == "12"; }},
      {"backspace deletes before the caret",
       [&] { QTest::keyClick(Widget<QLineEdit>(*form, "txtNbr"), Qt::Key_Backspace); },
       {"txtNbr.KeyPress", "txtNbr.Change"},
       [&] { return form->txtNbr.Text() == "1"; }},
      {"typing at a caret the user moved",
       [&] {
         auto* e = Widget<QLineEdit>(*form, "txtName");
         // Home puts the caret before "design", so the three typed characters must go in at the
         // front. A driver that always appended would give "designmy ".
         QTest::keyClick(e, Qt::Key_Home);
         QTest::keyClicks(e, "my ");
       },
       {"txtName.Change", "txtName.Change", "txtName.Change"},
       [&] { return form->txtName.Text() == "my design"; }},
      {"a check box click",
       [&] {
         auto* b = Widget<QCheckBox>(*form, "chkNull");
         QTest::mouseClick(b, Qt::LeftButton, {}, Indicator(b));
       },
       {"chkNull.Click"},
       [&] { return form->chkNull.Value() == 1; }},
      {"an option button in a frame",
       [&] {
         auto* b = Widget<QRadioButton>(*form, "optAnnulus");
         QTest::mouseClick(b, Qt::LeftButton, {}, Indicator(b));
       },
       {"optAnnulus.Click"},
       [&] {
         // Choosing one option clears the other in the form and on its widget. The expected log
         // also shows that the cleared button fires no Click of its own, though it has a logger.
         return form->optAnnulus.Value() && !form->optCircle.Value() &&
                !Widget<QRadioButton>(*form, "optCircle")->isChecked();
       }},
      {"a list row clicked",
       [&] {
         auto* l = Widget<QListWidget>(*form, "lstLayers");
         QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(1)).center());
       },
       {"lstLayers.Click"},
       [&] { return form->lstLayers.ListIndex() == 1; }},
      {"a multi-select row clicked",
       [&] {
         auto* l = Widget<QListWidget>(*form, "lstMulti");
         QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(2)).center());
       },
       {"lstMulti.Click"},
       [&] { return form->lstMulti.Selected(2) && form->lstMulti.SelCount() == 1; }},
      {"a check-box list item checked with the space bar",
       [&] {
         auto* l = Widget<QListWidget>(*form, "lstChecks");
         const QRect row = l->visualItemRect(l->item(0));
         QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, row.center());
         // The mouse click only selects the row and logs the first Click. The space bar checks it,
         // which logs ItemCheck with row 0 and then a second Click.
         QTest::keyClick(l, Qt::Key_Space);
       },
       {"lstChecks.Click", "lstChecks.ItemCheck 0", "lstChecks.Click"},
       [&] { return form->lstChecks.Selected(0); }},
      {"a drop-down list moved with the arrow key",
       [&] { QTest::keyClick(Widget<QComboBox>(*form, "cbxList"), Qt::Key_Down); },
       {"cbxList.Click"},
       [&] { return form->cbxList.ListIndex() == 0 && form->cbxList.Text() == "dem"; }},
      {"typing into an editable combo",
       [&] { QTest::keyClicks(Widget<QComboBox>(*form, "cbxEdit")->lineEdit(), "ab"); },
       {"cbxEdit.Change", "cbxEdit.Change"},
       [&] { return form->cbxEdit.Text() == "ab"; }},
      {"a tab clicked",
       [&] {
         auto* t = Widget<QTabBar>(*form, "tabPages");
         // The tab bar counts from 0 and the form from 1, so the tab at index 1 is SelectedItem 2.
         QTest::mouseClick(t, Qt::LeftButton, {}, t->tabRect(1).center());
       },
       {"tabPages.Click"},
       [&] { return form->tabPages.SelectedItem() == 2; }},
      {"an image clicked",
       [&] { QTest::mouseClick(Widget<QLabel>(*form, "imgMark"), Qt::LeftButton); },
       {"imgMark.Click"},
       [] { return true; }},
  };
  ShowModal(*form, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // Emptied for each case, so that the comparison sees only the events of this input. They are
      // read with no wait in between, so they must fire while the input is being handled.
      form->log.clear();
      c.input();
      EXPECT_EQ(form->log, c.events);
      EXPECT_TRUE(c.state());
    }
    // Timers run on the real clock while the dialog waits for the user.
    QTest::qWait(120);
    // At an interval of 20 ms several ticks fit into the wait, but only one is required, since a
    // busy machine may deliver fewer. Ticks are counted and not logged, so they cannot disturb the
    // event lists above.
    EXPECT_GT(form->ticks, 0);
  });
}

// The expected values mirror frmKinds::ChangeEverything, which the button's Click runs; a change
// there needs its counterpart here.
TEST_F(OnScreen, WhatTheFormsCodeChangesShowsAtOnce) {
  auto form = forms::MakeForm<frmKinds>();
  ShowModal(*form, [&] {
    QTest::mouseClick(Widget<QPushButton>(*form, "cmdChange"), Qt::LeftButton);
    // No wait: the click's handler changed the form, the screen shows it now.
    EXPECT_EQ(driver->WindowOf(*form)->windowTitle(), "Changed");
    EXPECT_EQ(Widget<QLabel>(*form, "lblTitle")->text(), "New title");
    EXPECT_EQ(Widget<QLineEdit>(*form, "txtName")->text(), "by code");
    EXPECT_EQ(Widget<QLineEdit>(*form, "txtName")->geometry(), QRect(Px(120), Px(600), Px(3000), Px(315)));
    auto* list = Widget<QListWidget>(*form, "lstLayers");
    // The count is asserted before item(1) is read, as item gives null for a row that does not
    // exist. Two rows also prove that the three design rows were cleared.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "two");
    // The form's value 2 is the third, greyed state of a check box, which Qt calls partially
    // checked.
    EXPECT_EQ(Widget<QCheckBox>(*form, "chkNull")->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(Widget<QRadioButton>(*form, "optAnnulus")->isChecked());
    EXPECT_FALSE(Widget<QRadioButton>(*form, "optCircle")->isChecked());
    // List rows count from 0, so index 2 is the third item, "tpi". Tabs count from 1 in the form,
    // so its tab 2 is the widget's index 1.
    EXPECT_EQ(Widget<QComboBox>(*form, "cbxList")->currentText(), "tpi");
    EXPECT_EQ(Widget<QTabBar>(*form, "tabPages")->currentIndex(), 1);
    auto* rich = Widget<QTextEdit>(*form, "rtbReport");
    EXPECT_EQ(rich->toPlainText(), "plain bold\n");  // the closing \par ends the line
    QTextCursor bold(rich->document());
    // charFormat describes the character before the cursor. "plain " takes positions 0 to 5 and
    // "b" is at 6, so a cursor at 8 reads the "o" at 7, inside the bold word.
    bold.setPosition(8);
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(Widget<QPushButton>(*form, "cmdCancel")->isVisible());
    EXPECT_FALSE(Widget<QLineEdit>(*form, "txtNbr")->isEnabled());
    // A disabled box takes no typing: the form refuses it as it refuses a script.
    form->log.clear();
    // The key is a digit, which the filter would let through, and KeyPress logs before it filters,
    // so an empty log means that the key never reached the form's handlers.
    QTest::keyClicks(Widget<QLineEdit>(*form, "txtNbr"), "7");
    EXPECT_TRUE(form->log.empty());
  });
}

TEST_F(OnScreen, ABoxPutBackToASystemColourShowsTheDesktopsColour) {
  auto form = forms::MakeForm<frmKinds>();
  ShowModal(*form, [&] {
    auto* box = Widget<QLineEdit>(*form, "txtName");
    // The expected colour is read from the application's palette for this kind of widget, so the
    // test does not depend on the desktop's theme.
    const QColor normal = QApplication::palette(box).color(QPalette::Base);
    // The form's colours hold red in the lowest byte, then green, then blue: 0x00FFFF is red 255,
    // green 255, blue 0.
    form->txtName.SetBackColor(0x00FFFF);  // yellow: a folder that does not exist
    // The colour is set here by the test and not in a handler of the form, so the driver is told
    // to bring the widgets up to date before they are read.
    driver->SyncAll();
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(255, 255, 0));
    form->txtName.SetBackColor(forms::vbWindowBackground);
    driver->SyncAll();
    EXPECT_EQ(box->palette().color(QPalette::Base), normal);
  });
}

// The same form is shown three times, and each ending leaves a different state: OK hides it and
// keeps it loaded, Cancel unloads it, and the close box asks the form first.
TEST_F(OnScreen, EnterEscapeAndTheCloseBoxEndTheModalShow) {
  auto form = forms::MakeForm<frmKinds>();
  ShowModal(*form, [&] { QTest::keyClick(Widget<QLineEdit>(*form, "txtName"), Qt::Key_Return); });
  EXPECT_EQ(form->log, Log{"cmdOK.Click"});  // the Default button
  EXPECT_TRUE(form->IsLoaded());
  EXPECT_FALSE(form->Visible());

  form->log.clear();
  ShowModal(*form, [&] { QTest::keyClick(Widget<QComboBox>(*form, "cbxList"), Qt::Key_Escape); });
  // Only the first entry is compared, because unloading the form can add entries after it.
  EXPECT_EQ(form->log.front(), "cmdCancel.Click");  // the Cancel button
  EXPECT_FALSE(form->IsLoaded());

  form->log.clear();
  form->refuseClose = true;
  // The form was unloaded by the show before, so this also proves that it can be shown again.
  ShowModal(*form, [&] {
    driver->WindowOf(*form)->close();
    EXPECT_EQ(form->log, Log{"QueryUnload 0"});
    EXPECT_TRUE(form->Visible());  // the form said no
    EXPECT_TRUE(driver->WindowOf(*form)->isVisible());
    form->refuseClose = false;
    // Now the form agrees, which ends the modal show; without this second close the dialog would
    // stay open.
    driver->WindowOf(*form)->close();
  });
  EXPECT_FALSE(form->IsLoaded());
  EXPECT_EQ(driver->WindowOf(*form), nullptr);
}

TEST_F(OnScreen, AStopPressedOnAModelessFormEndsAJobThatPumps) {
  auto meter = forms::MakeForm<frmMeter>();
  // Registered before Show, so that the click is in place when the meter appears.
  OnShow(*meter, [&] { QTest::mouseClick(Widget<QPushButton>(*meter, "cmdStop"), Qt::LeftButton); });
  KeepShown(meter.get());
  meter->Show(forms::vbModeless);
  // A limit of 20 seconds on a clock that never jumps: a lost click fails the test and does not
  // hang it.
  const auto start = std::chrono::steady_clock::now();
  int rows = 0;
  while (!meter->stopped && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    meter->lblStep.SetCaption("Row " + std::to_string(++rows));
    // The click can reach the Stop button only while events are pumped here; a loop without this
    // call would run until the time limit.
    forms::DoEvents();
  }
  EXPECT_TRUE(meter->stopped);
  // The loop tests its condition after the pump, so the last caption has had its chance to reach
  // the label.
  EXPECT_EQ(Widget<QLabel>(*meter, "lblStep")->text().toStdString(), meter->lblStep.Caption());
  forms::Unload(*meter);
}

TEST_F(OnScreen, MessageBoxesAnswerWithTheButtonPressed) {
  struct Case {
    // The low part picks the buttons: 0 is OK, 1 OK and Cancel, 3 Yes, No and Cancel, 4 Yes and
    // No. Adding 32 asks for the question icon, and adding 256 makes the second button the
    // default. So 4 + 256 answered with Enter gives No, which is 7.
    int buttons;
    QMessageBox::StandardButton press;
    int result;
    bool enter;  // Enter presses the default button instead
  } cases[] = {
      {0, QMessageBox::Ok, 1, false},       {1, QMessageBox::Cancel, 2, false},  {3, QMessageBox::No, 7, false},
      {4 + 32, QMessageBox::Yes, 6, false}, {4 + 256, QMessageBox::No, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    QString title, text;
    // Set up before MsgBox is called, because that call does not return until a button is pressed.
    // Title and text are copied while the box still exists.
    AnswerNextDialog([&](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      title = box->windowTitle();
      text = box->text();
      if (c.enter)
        QTest::keyClick(box, Qt::Key_Return);
      else
        QTest::mouseClick(box->button(c.press), Qt::LeftButton);
    });
    EXPECT_EQ(forms::MsgBox("Already exists", c.buttons), c.result);
    EXPECT_EQ(title, "Quarnel");
    EXPECT_EQ(text, "Already exists");
  }
}

TEST_F(OnScreen, TheFileDialogAnswersWithThePathTyped) {
  // The process id keeps test runs that go on at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("quarnel-screen-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  forms::FileDialogRequest request;
  request.kind = forms::FileDialogKind::Save;
  request.filter = "Text (*.txt)|*.txt|All files|*.*";
  request.initDir = dir.string();
  AnswerNextDialog([&](QWidget* dialog) {
    auto* d = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(d, nullptr);
    // The filter is a list of description and pattern pairs split by "|". "Text (*.txt)" already
    // names its pattern and stays as it is; "All files" gets its "(*.*)" added.
    EXPECT_EQ(d->nameFilters(), (QStringList{"Text (*.txt)", "All files (*.*)"}));
    // This is the object name of the name box inside Qt's own file dialog; a native dialog of the
    // desktop would have no such child.
    auto* name = d->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    // Only a bare name is typed, so the full path expected below shows that initDir was used.
    QTest::keyClicks(name, "means.txt");
    QTest::keyClick(name, Qt::Key_Return);
  });
  const forms::FileDialogAnswer answer = driver->AnswerFileDialog(request);
  EXPECT_TRUE(answer.confirmed);
  EXPECT_EQ(answer.path, (dir / "means.txt").string());

  AnswerNextDialog([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  EXPECT_FALSE(driver->AnswerFileDialog(request).confirmed);
  // A dialog whose caller names no folder starts where the user last chose
  // one, not in the program's working folder.
  forms::FileDialogRequest open;
  open.kind = forms::FileDialogKind::Open;
  AnswerNextDialog([&](QWidget* dialog) {
    auto* d = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(d, nullptr);
    // This relies on the Save confirmed above, which left dir as the last chosen folder; the
    // cancelled dialog in between must not change it.
    EXPECT_EQ(d->directory().absolutePath().toStdString(), dir.string());
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  EXPECT_FALSE(driver->AnswerFileDialog(open).confirmed);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace screentest
