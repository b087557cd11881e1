/*
 * Builds and runs the about box: version, introduction, web and mail links, and buttons for the
 * manual and further documents. The constructor lays out the controls and binds their handlers;
 * Form_Load then reads the settings, records the anchors and fills in the texts. The link handlers
 * read the loaded settings at the moment of the click. The document list gets its answer back
 * through the extension, which is why the box needs the application. Unloading drops the anchors
 * and the application.
 */
#include "ui/about/frmAbout.h"

#include "common/Documents.h"
#include "common/ErrorHandling.h"
#include "common/TextHelpers.h"
#include "common/Version.h"
#include "platform/forms/RichText.h"
#include "platform/host/app/Application.h"
#include "platform/os/Files.h"
#include "shell/clsExtension.h"
#include "ui/CornerGrip.h"
#include "ui/DialogPictures.h"
#include "ui/DialogSupport.h"
#include "ui/messages/MessageBoxRecords.h"
#include "ui/messages/frmDocsListBox.h"

namespace quarnel {

namespace {

constexpr const char* kSource = "frmAbout";
constexpr int32_t kLinkBlue = forms::RGB(0, 0, 255);
constexpr int32_t kHoverRed = forms::RGB(255, 0, 0);
// The hand pointer over the link labels (custom icon).
constexpr int kCustomPointer = 99;

void DesignLabel(forms::Label& label, int32_t left, int32_t top, int32_t width, int32_t height,
                 const char* caption = "") {
  auto& d = label.Design();
  DesignBox(d, left, top, width, height);
  // Style 0 is transparent, so the artwork behind the label shows through.
  d.BackStyle = 0;
  // The label fits itself to its caption, so the width and height given are only a starting size.
  d.AutoSize = true;
  d.Caption = caption;
}

void DesignSideButton(forms::CommandButton& b, int32_t top, const char* caption, int32_t tab) {
  DesignButton(b, 4680, top, 1410, 360, caption, tab);
  auto& d = b.Design();
  // Style 1 is the graphical style, which a classic command button needs before it uses its
  // BackColor.
  d.Style = 1;
  d.BackColor = forms::RGB(236, 231, 221);
}

std::string WithSlash(std::string folder) {
  // Either kind of slash counts as a final one; an empty folder becomes "/".
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
  return folder;
}

// Only web addresses go to the shell from the web link, so an edited
// settings file cannot make the link start a program or open a local file.
bool IsWebAddress(const std::string& address) {
  return EndsWithIgnoringCase(address.substr(0, 7), "http://") ||
         EndsWithIgnoringCase(address.substr(0, 8), "https://");
}

}  // namespace

frmAbout::frmAbout()
    : forms::Form("frmAbout"),
      imgSaguaro(this, "imgSaguaro"),
      rtfAbout(this, "rtfAbout"),
      imgBottomInset(this, "imgBottomInset"),
      lblVersion(this, "lblVersion"),
      lblSES1(this, "lblSES1"),
      lblSES2(this, "lblSES2"),
      lblContactUs(this, "lblContactUs"),
      lblAuthorContact(this, "lblAuthorContact"),
      lblContributorContact1(this, "lblContributorContact1"),
      lblContributorContact2(this, "lblContributorContact2"),
      cmdOK(this, "cmdOK"),
      cmdManual(this, "cmdManual"),
      cmdSuggestions(this, "cmdSuggestions"),
      cmdDocs(this, "cmdDocs"),
      imgCornerBars(this, "imgCornerBars") {
  auto& f = Design();
  f.Caption = " About Brimwold Tools:";
  f.BorderStyle = 2;
  // 6195 is the right edge of the corner grip, 5970 + 225; the rest allows for the window's frame.
  f.Width = 6195 + 120;
  f.Height = 5565 + 450;
  f.BackColor = forms::RGB(68, 68, 68);

  DesignBox(imgSaguaro.Design(), 105, 75, 5880, 1275);
  DesignPicture(imgSaguaro, DialogPicture::AboutBanner);
  DesignBox(rtfAbout.Design(), 105, 1365, 5970, 2370);
  rtfAbout.Design().Locked = true;
  rtfAbout.Design().TabIndex = 4;
  DesignBox(imgBottomInset.Design(), 75, 3780, 4485, 1725);
  DesignPicture(imgBottomInset, DialogPicture::AboutInset);
  const forms::Font boldSans{"MS Sans Serif", 8.25, true, false, false};
  const forms::Font linkFont{"Trebuchet MS", 8.25, false, false, false};
  DesignLabel(lblVersion, 465, 4020, 705, 195, "Version:");
  lblVersion.Design().Font = boldSans;
  lblVersion.Design().ForeColor = forms::vbBlack;
  DesignLabel(lblSES1, 465, 4275, 1095, 195, "Available At:");
  lblSES1.Design().Font = boldSans;
  DesignLabel(lblSES2, 1845, 4275, 2415, 240);
  DesignLabel(lblContactUs, 465, 4530, 990, 195, "Contact us:");
  lblContactUs.Design().Font = boldSans;
  DesignLabel(lblAuthorContact, 1635, 4530, 2610, 240);
  DesignLabel(lblContributorContact1, 1725, 4770, 2430, 240);
  DesignLabel(lblContributorContact2, 1785, 5025, 2325, 225);
  for (forms::Label* link : {&lblSES2, &lblAuthorContact, &lblContributorContact1, &lblContributorContact2}) {
    link->Design().Font = linkFont;
    link->Design().ForeColor = forms::RGB(0, 64, 0);
  }
  // Must follow the loop, which gives all four links the contacts' green.
  lblSES2.Design().ForeColor = kLinkBlue;
  DesignSideButton(cmdOK, 3855, "Close", 0);
  // Makes Escape act as a click on Close.
  cmdOK.Design().Cancel = true;
  DesignSideButton(cmdManual, 4275, "Open Manual", 1);
  DesignSideButton(cmdSuggestions, 4690, "Suggestions?", 2);
  DesignSideButton(cmdDocs, 5115, "Additional Docs", 3);
  DesignCornerGrip(imgCornerBars, 5970, 5355);

  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdManual.Click = [this] { cmdManual_Click(); };
  cmdSuggestions.Click = [this] { cmdSuggestions_Click(); };
  cmdDocs.Click = [this] { cmdDocs_Click(); };
  lblSES2.Click = [this] { OpenWebLink(); };
  // The address is read when the label is clicked, not here: the settings are still empty until
  // Form_Load has run.
  lblAuthorContact.Click = [this] { OpenMailLink("lblAuthorContact_Click", settings_.author.address); };
  lblContributorContact1.Click = [this] {
    OpenMailLink("lblContributorContact1_Click", settings_.contributor1.address);
  };
  lblContributorContact2.Click = [this] {
    OpenMailLink("lblContributorContact2_Click", settings_.contributor2.address);
  };
  for (forms::Label* link : {&lblSES2, &lblAuthorContact, &lblContributorContact1, &lblContributorContact2}) {
    // The label pointer is captured by value because the loop variable is gone by the time the
    // pointer moves.
    link->MouseMove = [this, link](int, int, float, float) { HoverLink(link); };
  }
  // A pointer leaving a link passes onto the inset or the bare form, so both put the link colours
  // back.
  imgBottomInset.MouseMove = [this](int, int, float, float) { AllLinksNormal(); };
}

std::string frmAbout::VersionText() {
  return "Version " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
         std::to_string(kVersionRevision);
}

std::string frmAbout::SuggestionLink(const std::string& address) {
  const std::string subject = "Question / Suggestion for Brimwold Analysis Tools [v. " + std::to_string(kVersionMajor) +
                              "." + std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision) + "]:";
  // The address keeps its "@", while the subject is encoded in full and begins
  // "Question%20%2F%20Suggestion".
  return "mailto:" + PercentEncode(address, true) + "?subject=" + PercentEncode(subject);
}

std::string frmAbout::IntroductionRtf(const AboutSettings& s) {
  std::string rtf;
  const auto piece = [&rtf](const std::string& text) { rtf += text + kCrLf; };
  // Opens the RTF group that the "}" near the end closes; the pieces between must keep their
  // braces balanced.
  piece(
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}"
      "{\\f1\\fnil\\fcharset0 MS Sans Serif;}}");
  piece("{\\colortbl ;\\red0\\green0\\blue0;}");
  // RTF counts font sizes in half-points, so \fs20 sets the heading at 10 points and \fs16 the
  // text at 8.
  piece("\\viewkind4\\uc1\\pard\\sa200\\sl276\\slmult1\\qc\\tx360\\b\\f0\\fs20 Introduction");
  // The paragraphs come from the settings file, so they are escaped before they are joined to the
  // control words.
  piece("\\par \\pard\\sa200\\sl276\\slmult1\\tx360\\b0\\fs16 " + forms::RtfEscape(s.paragraph1));
  piece("\\par " + forms::RtfEscape(s.paragraph2));
  piece("\\par " + forms::RtfEscape(s.paragraph3) + "\\cf1\\b ");
  piece("\\par \\pard\\cf0\\b0 ");
  piece("\\par \\pard\\f1\\fs17 ");
  piece("\\par }");
  piece(" ");
  return rtf;
}

std::vector<std::string> frmAbout::DocumentNames(const std::string& folder) {
  std::vector<std::string> names;
  // Without a docs folder the list is simply empty.
  if (!os::IsDirectory(folder)) return names;
  for (const std::string& name : os::ListFiles(folder)) {
    // The ending must match in full, so "a.PDF" is listed but "a.docx" is not.
    if (EndsWithIgnoringCase(name, ".pdf") || EndsWithIgnoringCase(name, ".doc")) names.push_back(name);
  }
  return names;
}

void frmAbout::Form_Load() {
  try {
    // Loading has a try of its own: if it fails, settings_ stays empty and, once the handler
    // returns, the box is still set up, with blank links and introduction.
    settings_ = LoadAboutSettings();
  } catch (...) {
    HandleProcedureError(true, "Form_Load", kSource);
  }
  try {
    SetTopmost(true);
    PlaceOnScreen(*this, 0.5, 0.5);
    anchors_ = std::make_unique<AnchorObjectList>();
    // Mode 5 keeps the distance to the right or bottom edge, 2 leaves the axis alone, 3 stretches
    // with the form and 4 keeps the centre at the same fraction. So the buttons follow the
    // bottom-right corner, the labels follow the bottom edge, and the introduction takes up the
    // extra room.
    const struct {
      forms::Control* control;
      int32_t x, y;
    } registrations[] = {
        {&cmdOK, 5, 5},
        {&cmdDocs, 5, 5},
        {&cmdSuggestions, 5, 5},
        {&cmdManual, 5, 5},
        {&imgCornerBars, 5, 5},
        {&lblVersion, 2, 5},
        {&lblContactUs, 2, 5},
        {&lblContributorContact2, 2, 5},
        {&lblContributorContact1, 2, 5},
        {&lblAuthorContact, 2, 5},
        {&lblSES1, 2, 5},
        {&lblSES2, 2, 5},
        {&rtfAbout, 3, 3},
        {&imgSaguaro, 4, 2},
        {&imgBottomInset, 2, 5},
    };
    // Records the design layout before SetForm starts following resizes, so later placing is
    // measured from the original places.
    for (const auto& r : registrations) anchors_->Item(*r.control).SetAnchors(r.x, r.y);
    anchors_->SetForm(this);
    // HoverLink puts this colour back on the contacts, so it must equal the ForeColor the
    // constructor gave them.
    normalContactColour_ = forms::RGB(0, 64, 0);
    SetCaption(" About Brimwold Tools:");
    lblVersion.SetCaption(VersionText());
    rtfAbout.SetTextRTF(IntroductionRtf(settings_));
    lblSES2.SetCaption(settings_.webLink.text);
    lblSES2.SetToolTipText(settings_.webTooltip);
    lblAuthorContact.SetCaption(settings_.author.text);
    lblContributorContact1.SetCaption(settings_.contributor1.text);
    lblContributorContact2.SetCaption(settings_.contributor2.text);
    const forms::Picture hand = forms::LoadResPicture(101);
    for (forms::Label* link : {&lblSES2, &lblAuthorContact, &lblContributorContact1, &lblContributorContact2}) {
      link->SetMouseIcon(hand);
      link->SetMousePointer(kCustomPointer);
    }
  } catch (...) {
    HandleProcedureError(true, "Form_Load", kSource);
  }
}

void frmAbout::Form_Unload(int& cancel) {
  (void)cancel;
  // Disconnects the resize handler while the form still exists.
  anchors_.reset();
  application_.reset();
}

void frmAbout::cmdOK_Click() {
  try {
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, "cmdOK_Click", kSource);
  }
}

void frmAbout::cmdManual_Click() {
  try {
    OpenDoc("Brimwold_Tools.pdf", WithSlash(LibraryFolder()) + "docs");
  } catch (...) {
    HandleProcedureError(true, "cmdManual_Click", kSource);
  }
}

void frmAbout::cmdSuggestions_Click() {
  try {
    OpenAddress(SuggestionLink(settings_.suggestionAddress), settings_.suggestionAddress);
  } catch (...) {
    HandleProcedureError(true, "cmdSuggestions_Click", kSource);
  }
}

void frmAbout::cmdDocs_Click() {
  try {
    const std::string folder = WithSlash(LibraryFolder()) + "docs/";
    CheckListRequest request;
    request.application = application_;
    request.buttonLayout = kLayoutOKCancel;
    request.caption = " Land Facet Documents:";
    request.message = "Check off the documents you would like to open, then click 'OK'.";
    request.entries = DocumentNames(folder);

    auto box = forms::MakeForm<frmDocsListBox>();
    box->theParameters(request);
    box->Show(forms::vbModal);

    // The box leaves its answer in the extension and not in itself, so it is fetched only after
    // the modal Show has returned.
    auto extension = FindQuarnelExtension(application_);
    const std::shared_ptr<CheckListResult> answer = extension->frmDocsListBoxResponse();
    // Cleared at once, so that a later opening cannot pick up this answer again; the local pointer
    // keeps it alive for the lines below.
    extension->SetfrmDocsListBoxResponse(nullptr);
    // No answer, an answer other than OK or a missing list opens nothing.
    if (answer && answer->answer == kAnswerOK && answer->checked) {
      // Each checked name opens on its own; one that has gone is reported by
      // OpenDoc and the rest still open.
      for (const std::string& name : *answer->checked) OpenDoc(name, folder);
    }
  } catch (...) {
    HandleProcedureError(true, "cmdDocs_Click", kSource);
  }
}

void frmAbout::OpenWebLink() {
  try {
    // With any other address, an empty one included, the click does nothing.
    if (IsWebAddress(settings_.webLink.address)) OpenAddress(settings_.webLink.address, settings_.webLink.address);
  } catch (...) {
    HandleProcedureError(true, "lblSES2_Click", kSource);
  }
}

// Shared by the three contact labels; the procedure name passed in tells an error report which
// label was clicked. A contact without an address ignores the click.
void frmAbout::OpenMailLink(const char* procedure, const std::string& address) {
  try {
    if (!address.empty()) OpenAddress("mailto:" + PercentEncode(address, true), address);
  } catch (...) {
    HandleProcedureError(true, procedure, kSource);
  }
}

// Recolours all four links on each call, so moving straight from one link to another leaves no old
// one red. Over the author's label, that label turns red, the web link blue and the other two
// contacts green.
void frmAbout::HoverLink(forms::Label* hovered) {
  try {
    lblSES2.SetForeColor(hovered == &lblSES2 ? kHoverRed : kLinkBlue);
    for (forms::Label* contact : {&lblAuthorContact, &lblContributorContact1, &lblContributorContact2}) {
      contact->SetForeColor(contact == hovered ? kHoverRed : normalContactColour_);
    }
  } catch (...) {
    HandleProcedureError(true, "MouseMove", kSource);
  }
}

// No label equals null, so each link falls back to its normal colour.
void frmAbout::AllLinksNormal() { HoverLink(nullptr); }

void frmAbout::Form_MouseMove(int button, int shift, float x, float y) {
  (void)button;
  (void)shift;
  (void)x;
  (void)y;
  AllLinksNormal();
}

}  // namespace quarnel
