#pragma once
// The about box: the library's version, an introduction to the land-facet
// approach, where the tools are available and whom to contact. Its buttons
// open the manual, list and open the other documents of the "docs" folder and
// start a suggestion mail; its link labels open the web site and start mails.

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TextControls.h"
#include "ui/AboutSettings.h"
#include "ui/AnchorObjectList.h"

namespace host {
class Application;
}

namespace quarnel {

class frmAbout : public forms::Form {
 public:
  frmAbout();

  // The host application itself (not a tool context).
  void ArcApplication(std::shared_ptr<host::Application> application) { application_ = std::move(application); }

  // The names of the documents a folder offers: its ordinary files ending,
  // in any case, in ".pdf" or ".doc", in the order the folder lists them.
  static std::vector<std::string> DocumentNames(const std::string& folder);
  // "Version 1.2.884".
  static std::string VersionText();
  // The introduction document built from the three paragraph texts.
  static std::string IntroductionRtf(const AboutSettings& settings);
  // The suggestion mail link, its subject percent-encoded.
  static std::string SuggestionLink(const std::string& address);

  forms::Image imgSaguaro;
  forms::RichTextBox rtfAbout;
  forms::Image imgBottomInset;
  forms::Label lblVersion;
  forms::Label lblSES1;
  forms::Label lblSES2;
  forms::Label lblContactUs;
  forms::Label lblAuthorContact;
  forms::Label lblContributorContact1;
  forms::Label lblContributorContact2;
  forms::CommandButton cmdOK;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdSuggestions;
  forms::CommandButton cmdDocs;
  forms::Image imgCornerBars;

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;
  void Form_MouseMove(int button, int shift, float x, float y) override;

 private:
  void cmdOK_Click();
  void cmdManual_Click();
  void cmdSuggestions_Click();
  void cmdDocs_Click();
  void OpenWebLink();
  void OpenMailLink(const char* procedure, const std::string& address);
  void HoverLink(forms::Label* hovered);
  void AllLinksNormal();

  std::shared_ptr<host::Application> application_;
  std::unique_ptr<AnchorObjectList> anchors_;
  AboutSettings settings_;
  int32_t normalContactColour_ = 0;
};

}  // namespace quarnel
