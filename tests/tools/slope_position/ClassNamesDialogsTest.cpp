// The rename dialogs of 3, 4, 6 and 10 classes through the test driver: each
// opens with the names the extension remembers, enables OK only while every
// box holds a text, stores all names as typed on OK and nothing on Cancel or
// the close box.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/slope_position/SlopeDialogSession.h"
#include "tools/slope_position/ClassNameSettings.h"
#include "tools/slope_position/frmClassNames10.h"
#include "tools/slope_position/frmClassNames3.h"
#include "tools/slope_position/frmClassNames4.h"
#include "tools/slope_position/frmClassNames6.h"

namespace quarnel {
namespace {

struct RenameCase {
  const char* form;
  ClassFamily family;
  std::function<std::shared_ptr<ClassNamesDialog>()> make;
};

const RenameCase kCases[] = {
    {"frmClassNames3", ClassFamily::Slope3, [] { return forms::MakeForm<frmClassNames3>(); }},
    {"frmClassNames4", ClassFamily::Slope4, [] { return forms::MakeForm<frmClassNames4>(); }},
    {"frmClassNames6", ClassFamily::Slope6, [] { return forms::MakeForm<frmClassNames6>(); }},
    {"frmClassNames10", ClassFamily::Landform10, [] { return forms::MakeForm<frmClassNames10>(); }},
};

class ClassNamesDialogs : public SlopeDialogSession {
 protected:
  std::vector<std::string> Remembered(ClassFamily family) {
    std::vector<std::string> names;
    for (int k = 1; k <= ClassCount(family); ++k) names.push_back(StoredClassName(*extension_, family, k));
    return names;
  }
  void Remember(ClassFamily family, const std::vector<std::string>& names) {
    for (int k = 1; k <= ClassCount(family); ++k) StoreClassName(*extension_, family, k, names[k - 1]);
  }
  void ShowRename(const RenameCase& c, const std::function<void(ClassNamesDialog&, forms::Actions&)>& act) {
    auto dialog = c.make();
    dialog->theParameters(context_);
    driver_->OnModal(c.form, [&](forms::Form& f, forms::Actions& a) { act(static_cast<ClassNamesDialog&>(f), a); });
    dialog->Show(forms::vbModal);
  }
};

TEST_F(ClassNamesDialogs, OkOnlyWhileEveryBoxHoldsATextAndItStoresAllNamesAsTyped) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.form);
    const int rows = ClassCount(c.family);
    std::vector<std::string> names;
    for (int k = 1; k <= rows; ++k) names.push_back("class " + std::to_string(k));
    names[1] = "";  // never stored: the box opens empty
    Remember(c.family, names);
    ShowRename(c, [&](ClassNamesDialog& d, forms::Actions& a) {
      ASSERT_EQ(d.RowCount(), rows);
      for (int k = 1; k <= rows; ++k) EXPECT_EQ(d.Box(k).Text(), names[k - 1]) << k;
      EXPECT_FALSE(d.cmdYes.Enabled());
      a.Type(d.Box(2), "x");
      EXPECT_TRUE(d.cmdYes.Enabled());
      for (int k = 1; k <= rows; ++k) {
        const std::string kept = d.Box(k).Text();
        a.SetText(d.Box(k), "");
        EXPECT_FALSE(d.cmdYes.Enabled()) << k;
        a.SetText(d.Box(k), kept);
        EXPECT_TRUE(d.cmdYes.Enabled()) << k;
      }
      // Blanks count as a name and stay as they are; the untouched boxes are
      // written too.
      a.SetText(d.Box(rows), "  last  ");
      a.Press(d.cmdYes);
    });
    names[1] = "x";
    names[rows - 1] = "  last  ";
    EXPECT_EQ(Remembered(c.family), names);
  }
  EXPECT_EQ(driver_->PendingCount(), 0u);
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(ClassNamesDialogs, CancelAndTheCloseBoxStoreNothing) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.form);
    std::vector<std::string> names(static_cast<size_t>(ClassCount(c.family)), "kept");
    Remember(c.family, names);
    for (bool closeBox : {false, true}) {
      ShowRename(c, [&](ClassNamesDialog& d, forms::Actions& a) {
        for (int k = 1; k <= d.RowCount(); ++k) a.SetText(d.Box(k), "changed");
        if (closeBox)
          a.Close(d);
        else
          a.Press(d.cmdCancel);
      });
      EXPECT_EQ(Remembered(c.family), names) << closeBox;
    }
  }
  EXPECT_EQ(driver_->PendingCount(), 0u);
}

// The script driver finds the ten boxes by their names, as a user's script
// addresses them.
TEST_F(ClassNamesDialogs, TheTenClassDialogAnswersByControlName) {
  Remember(ClassFamily::Landform10, std::vector<std::string>(10, ""));
  ShowRename(kCases[3], [&](ClassNamesDialog& d, forms::Actions& a) {
    for (int k = 1; k <= 10; ++k)
      a.SetText(forms::Actions::Find(d, "txt" + std::to_string(k)), "L" + std::to_string(k));
    a.Press(forms::Actions::Find(d, "cmdYes"));
  });
  EXPECT_EQ(extension_->Landform10Name1(), "L1");
  EXPECT_EQ(extension_->Landform10Name10(), "L10");
}

}  // namespace
}  // namespace quarnel
