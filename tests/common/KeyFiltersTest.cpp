#include <gtest/gtest.h>

#include <string>

#include "common/KeyFilters.h"
#include "platform/forms/Actions.h"
#include "platform/forms/Form.h"
#include "platform/forms/TextControls.h"
#include "tests/common/CommonTestSupport.h"

namespace quarnel {
namespace {

// The text-box members the filters use.
struct Box {
  std::string text;
  int selStart = 0;
  int selLength = 0;
  int textSets = 0;
  const std::string& Text() const { return text; }
  void SetText(const std::string& t) {
    text = t;
    ++textSets;
  }
  int SelStart() const { return selStart; }
  int SelLength() const { return selLength; }
  void SetSelStart(int s) {
    selStart = s;
    selLength = 0;
  }
};

int Filter(NumericBoxKind kind, int key, Box& box) {
  switch (kind) {
    case NumericBoxKind::Real:
      CheckNumericReal(key, box);
      break;
    case NumericBoxKind::RealPositive:
      CheckNumericRealPositive(key, box);
      break;
    case NumericBoxKind::IntegerPositive:
      CheckNumericIntegerPositive(key, box);
      break;
  }
  return key;
}

TEST(NumericKeyFilters, PassOrRefuseEachKeyCode) {
  constexpr NumericBoxKind kinds[] = {NumericBoxKind::Real, NumericBoxKind::RealPositive,
                                      NumericBoxKind::IntegerPositive};
  // Which of the three filters lets a key through in a box holding "12"
  // with the caret at the end ("-" is tested on its own below).
  struct Case {
    int key;
    bool passes[3];
  } cases[] = {
      {8, {true, true, true}},  // backspace
      {'0', {true, true, true}},    {'9', {true, true, true}},    {'.', {true, true, false}},
      {',', {false, false, false}},  // never a decimal or thousands sign
      {' ', {false, false, false}}, {'+', {false, false, false}}, {'/', {false, false, false}},
      {':', {false, false, false}}, {'a', {false, false, false}}, {'E', {false, false, false}},
      {0, {false, false, false}},   {7, {false, false, false}},   {9, {false, false, false}},
      {13, {false, false, false}},  {27, {false, false, false}},  {-5, {false, false, false}},
      {233, {false, false, false}},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < 3; ++k) {
      Box box{"12", 2};
      const int result = Filter(kinds[k], c.key, box);
      EXPECT_EQ(result, c.passes[k] ? c.key : 0) << "key " << c.key << " filter " << k;
      EXPECT_EQ(box.text, "12");
      EXPECT_EQ(box.textSets, 0);
    }
  }
}

TEST(NumericKeyFilters, PointPassesOnlyWhereTheTextStaysANumber) {
  struct Case {
    std::string text;
    int caret;
    bool passes;
  } cases[] = {
      {"12", 2, true}, {"1.2", 3, false}, {"", 0, false},    {"12", 1, true}, {"12", 0, true},  // ".12"
      {"-", 1, false}, {"-3", 1, true},   {"1e5", 3, false},
  };
  for (const NumericBoxKind kind : {NumericBoxKind::Real, NumericBoxKind::RealPositive}) {
    for (const Case& c : cases) {
      Box box{c.text, c.caret};
      EXPECT_EQ(Filter(kind, '.', box), c.passes ? '.' : 0) << '"' << c.text << "\" caret " << c.caret;
      EXPECT_EQ(box.text, c.text);
    }
  }
}

// A typed key replaces the selected characters, so the filters judge the
// text as it will be: the minus sign deletes the selection first and then
// toggles the sign; the point is tested in place of the selection.
TEST(NumericKeyFilters, KeysTypedOverASelectionJudgeTheTextWithoutIt) {
  struct Case {
    int key;
    std::string text;
    int selStart, selLength;
    int passes;  // the key code that reaches the box
    std::string newText;
    int newCaret;
  } cases[] = {
      {'-', "0", 0, 1, 0, "-", 1},        // then "5": -5, not -50
      {'-', "-50", 0, 3, 0, "-", 1},      // then "3": -3, not 350
      {'-', "-50", 1, 2, 0, "", 0},       // the digits selected: the sign goes too
      {'-', "125", 1, 1, 0, "-15", 2},    // the caret stays where the deleted "2" was
      {'-', "-1.5", 2, 2, 0, "1", 1},     // ".5" selected
      {'.', "1.5", 1, 2, '.', "1.5", 1},  // ".5" typed over by ".": "1."
      {'.', "2.5", 0, 1, 0, "2.5", 0},    // "2" typed over by ".": "..5"
      {'.', "-2.5", 2, 2, '.', "-2.5", 2},
  };
  for (const Case& c : cases) {
    Box box{c.text, c.selStart, c.selLength};
    EXPECT_EQ(Filter(NumericBoxKind::Real, c.key, box), c.passes) << c.text;
    EXPECT_EQ(box.text, c.newText) << c.text;
    EXPECT_EQ(box.selStart, c.newCaret) << c.text;
  }
}

TEST(NumericKeyFilters, MinusTogglesTheSignOfASignedBoxOnly) {
  struct Case {
    std::string text;
    int caret;
    std::string newText;
    int newCaret;
  } cases[] = {
      {"12", 2, "-12", 3}, {"-12", 3, "12", 2}, {"", 0, "-", 1}, {"-12", 0, "12", 0}, {"12", 0, "-12", 1},
  };
  for (const Case& c : cases) {
    Box box{c.text, c.caret};
    EXPECT_EQ(Filter(NumericBoxKind::Real, '-', box), 0);
    EXPECT_EQ(box.text, c.newText) << c.text;
    EXPECT_EQ(box.selStart, c.newCaret) << c.text;
  }
  for (const NumericBoxKind kind : {NumericBoxKind::RealPositive, NumericBoxKind::IntegerPositive}) {
    Box box{"12", 2};
    EXPECT_EQ(Filter(kind, '-', box), 0);
    EXPECT_EQ(box.text, "12");
    EXPECT_EQ(box.selStart, 2);
    EXPECT_EQ(box.textSets, 0);
  }
}

// A dialog's number box whose KeyPress handler calls a filter, typed into as
// a user would.
class NumberForm : public forms::Form {
 public:
  NumberForm() : Form("frmNumber"), txtSigned(this, "txtSigned"), txtCount(this, "txtCount") {
    txtSigned.KeyPress = [this](int& key) { CheckNumericReal(key, txtSigned); };
    txtCount.KeyPress = [this](int& key) { CheckNumericIntegerPositive(key, txtCount); };
  }
  forms::TextBox txtSigned;
  forms::TextBox txtCount;
};

using TypedNumbers = testing::WithDriver;

TEST_F(TypedNumbers, ACommaNeverReachesTheBox) {
  auto form = forms::MakeForm<NumberForm>();
  form->Show(0);
  driver->Act().Type(form->txtSigned, "-1,5.2.");
  EXPECT_EQ(form->txtSigned.Text(), "-15.2");
  driver->Act().Type(form->txtCount, "1,5-.x7");
  EXPECT_EQ(form->txtCount.Text(), "157");
  forms::Unload(*form);
}

}  // namespace
}  // namespace quarnel
