/*
 * Provides the forms that the screen tests show: one that carries the many control kinds and one
 * small progress meter. The constructor of the large form sets design values first and then
 * attaches handlers, most of which write a line to a shared log. A test sends input to a widget,
 * the driver passes it to the control, and the handler's log line or the control's new state is
 * what the test compares. Texts, positions and list items set here are expected values in those
 * tests, so a change on one side needs the same change on the other.
 */
#pragma once
// A dialog with a control of every kind the system's dialogs use, laid out
// so that each has its own place on screen, and a log of the events fired.

#include <string>
#include <vector>

#include "platform/forms/Forms.h"

namespace screentest {

// Control names are given twice, as member and as string; tests look controls up by the string.
class frmKinds : public forms::Form {
 public:
  forms::Label lblTitle{this, "lblTitle"};
  forms::TextBox txtName{this, "txtName"};
  forms::TextBox txtNbr{this, "txtNbr"};
  forms::TextBox txtNotes{this, "txtNotes"};
  forms::CommandButton cmdOK{this, "cmdOK"};
  forms::CommandButton cmdCancel{this, "cmdCancel"};
  forms::CommandButton cmdChange{this, "cmdChange"};
  forms::CheckBox chkNull{this, "chkNull"};
  forms::Frame fraShape{this, "fraShape"};
  // The container is passed as the parent, and fraShape is declared above because members are
  // built in the order of their declaration.
  forms::OptionButton optCircle{this, "optCircle", &fraShape};
  forms::OptionButton optAnnulus{this, "optAnnulus", &fraShape};
  forms::PictureBox picUnits{this, "picUnits"};
  forms::OptionButton optCells{this, "optCells", &picUnits};
  forms::ListBox lstLayers{this, "lstLayers"};
  forms::ListBox lstMulti{this, "lstMulti"};
  forms::ListBox lstChecks{this, "lstChecks"};
  forms::ComboBox cbxList{this, "cbxList"};
  forms::ComboBox cbxEdit{this, "cbxEdit"};
  forms::TabStrip tabPages{this, "tabPages"};
  forms::RichTextBox rtbReport{this, "rtbReport"};
  forms::Image imgMark{this, "imgMark"};
  forms::Line linRule{this, "linRule"};
  forms::Timer tmrTick{this, "tmrTick"};

  // Event names in the order in which they fired. Tests clear it between inputs and compare it as
  // a whole, so a new logger can break them.
  std::vector<std::string> log;
  int ticks = 0;
  bool refuseClose = false;

  frmKinds() : Form("frmKinds") {
    Design().Caption = "Every kind";
    // The outer size: 90 and 420 are added for border and title bar, which leaves a client area of
    // 9000 by 7200.
    Design().Width = 9000 + 90;
    Design().Height = 7200 + 420;
    Design().BorderStyle = 3;
    Place(lblTitle, 120, 120, 2400, 255);
    lblTitle.Design().Caption = "&Title";
    Place(txtName, 120, 480, 2400, 315);
    txtName.Design().Text = "design";
    Place(txtNbr, 120, 900, 1200, 315);
    Place(txtNotes, 120, 1320, 2400, 900);
    txtNotes.Design().MultiLine = true;
    Place(cmdOK, 7500, 6600, 1200, 375);
    cmdOK.Design().Caption = "OK";
    cmdOK.Design().Default = true;
    Place(cmdCancel, 6000, 6600, 1200, 375);
    cmdCancel.Design().Caption = "Cancel";
    cmdCancel.Design().Cancel = true;
    Place(cmdChange, 4500, 6600, 1200, 375);
    cmdChange.Design().Caption = "C&hange";
    Place(chkNull, 120, 2400, 2400, 255);
    chkNull.Design().Caption = "Ignore NoData";
    Place(fraShape, 2700, 120, 2400, 1200);
    fraShape.Design().Caption = "Shape";
    // Left and top count from the container, so this button lies 120 and 300 inside fraShape and
    // not inside the window.
    Place(optCircle, 120, 300, 2000, 255);
    optCircle.Design().Caption = "Circle";
    optCircle.Design().Value = true;
    Place(optAnnulus, 120, 700, 2000, 255);
    optAnnulus.Design().Caption = "Annulus";
    Place(picUnits, 2700, 1440, 2400, 600);
    Place(optCells, 120, 120, 2000, 255);
    optCells.Design().Caption = "Cells";
    Place(lstLayers, 5400, 120, 1500, 1200);
    Place(lstMulti, 7200, 120, 1500, 1200);
    lstMulti.Design().MultiSelect = 1;
    Place(lstChecks, 5400, 1440, 1500, 1200);
    // Style 1 gives this list a check box on each row.
    lstChecks.Design().Style = 1;
    Place(cbxList, 120, 2880, 2400, 315);
    // Style 2 allows only a choice from the list; cbxEdit keeps the default style and so accepts
    // typing.
    cbxList.Design().Style = 2;
    Place(cbxEdit, 120, 3360, 2400, 315);
    for (const char* s : {"dem", "slope", "tpi"}) {
      for (forms::ListBox* l : {&lstLayers, &lstMulti, &lstChecks}) l->Design().items.push_back({s});
      cbxList.Design().items.push_back({s});
      cbxEdit.Design().items.push_back({s});
    }
    Place(tabPages, 2700, 2880, 4000, 375);
    tabPages.Design().tabs = {{"Input", "in", 1, true}, {"Output", "out", 2, false}};
    // Tabs count from 1, so "Input" starts selected.
    tabPages.Design().selected = 1;
    Place(rtbReport, 2700, 3360, 6000, 2400);
    rtbReport.Design().Locked = true;
    Place(imgMark, 7200, 2880, 480, 240);
    linRule.Design().X1 = 120;
    linRule.Design().Y1 = 6300;
    linRule.Design().X2 = 8800;
    linRule.Design().Y2 = 6300;
    // Short enough that a test waiting 120 ms sees it fire.
    tmrTick.Design().Interval = 20;

    lblTitle.Click = Logger("lblTitle.Click");
    txtName.Change = Logger("txtName.Change");
    txtNbr.Change = Logger("txtNbr.Change");
    // Digits only: the filter sees each key by reference before it goes in.
    txtNbr.KeyPress = [this](int& key) {
      log.push_back("txtNbr.KeyPress");
      // Setting the key to 0 swallows it. Backspace, 8, must pass or the box could not be
      // corrected; "a", 97, becomes 0. The log line comes first, so refused keys are recorded too.
      if (key != 8 && !(key >= '0' && key <= '9')) key = 0;
    };
    cmdOK.Click = [this] {
      log.push_back("cmdOK.Click");
      // Hiding ends the modal show but keeps the form loaded, whereas Cancel below unloads it.
      Hide();
    };
    cmdCancel.Click = [this] {
      log.push_back("cmdCancel.Click");
      forms::Unload(*this);
    };
    cmdChange.Click = [this] { ChangeEverything(); };
    chkNull.Click = Logger("chkNull.Click");
    optCircle.Click = Logger("optCircle.Click");
    optAnnulus.Click = Logger("optAnnulus.Click");
    lstLayers.Click = Logger("lstLayers.Click");
    lstMulti.Click = Logger("lstMulti.Click");
    lstChecks.Click = Logger("lstChecks.Click");
    lstChecks.ItemCheck = [this](int i) { log.push_back("lstChecks.ItemCheck " + std::to_string(i)); };
    cbxList.Click = Logger("cbxList.Click");
    cbxEdit.Change = Logger("cbxEdit.Change");
    tabPages.Click = Logger("tabPages.Click");
    imgMark.Click = Logger("imgMark.Click");
    tmrTick.Timer = [this] { ++ticks; };
  }

  // What a dialog's own code does to its controls, all at once.
  void ChangeEverything() {
    log.push_back("cmdChange.Click");
    SetCaption("Changed");
    lblTitle.SetCaption("New title");
    txtName.SetText("by code");
    lstLayers.Clear();
    lstLayers.AddItem("one");
    lstLayers.AddItem("two");
    // The value 2 is the greyed state, neither checked nor unchecked.
    chkNull.SetValue(2);
    // Only the new choice is set; optCircle must go off by itself, as both share fraShape.
    optAnnulus.SetValue(true);
    cbxList.SetListIndex(2);
    tabPages.SetSelectedItem(2);
    rtbReport.SetTextRTF("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 plain \\b bold\\b0\\par}");
    cmdCancel.SetVisible(false);
    txtNbr.SetEnabled(false);
    txtName.Move(120, 600, 3000, 315);
  }

 protected:
  void Form_QueryUnload(int& cancel, int mode) override {
    log.push_back("QueryUnload " + std::to_string(mode));
    // A nonzero cancel keeps the form open. The attempt is logged before this, so a refused close
    // is recorded as well.
    if (refuseClose) cancel = 1;
  }

 private:
  // Design values: the form is not loaded while it is built.
  template <class C>
  void Place(C& c, int left, int top, int width, int height) {
    c.Design().Left = left;
    c.Design().Top = top;
    c.Design().Width = width;
    c.Design().Height = height;
    // The order of the Place calls is the tab order: lblTitle gets 0, txtName 1, txtNbr 2. A call
    // inserted earlier shifts those after it.
    c.Design().TabIndex = nextTab_++;
  }
  int nextTab_ = 0;
  std::function<void()> Logger(std::string what) {
    // The name is captured by copy because the parameter is gone by the time the handler runs.
    return [this, what] { log.push_back(what); };
  }
};

// A modeless meter with a Stop button, as a long job shows it.
class frmMeter : public forms::Form {
 public:
  forms::Label lblStep{this, "lblStep"};
  forms::CommandButton cmdStop{this, "cmdStop"};
  // The button only sets this flag. The job's loop has to read it, and to pump events so that the
  // click can arrive.
  bool stopped = false;
  frmMeter() : Form("frmMeter") {
    Design().Caption = "Working";
    lblStep.Design().Width = 3000;
    cmdStop.Design().Top = 600;
    cmdStop.Design().Caption = "Stop";
    cmdStop.Click = [this] { stopped = true; };
  }
};

}  // namespace screentest
