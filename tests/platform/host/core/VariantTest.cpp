// Variants, arrays, identifiers and the variant stream: the conversion rules
// every record reader relies on.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/host/Arrays.h"
#include "platform/host/app/VariantStream.h"

namespace {

using host::Variant;

// Runs a call and turns the host::Error it throws into its number, with 0 for no error, so that
// failures can be compared like values. The tests use it on variants, arrays and the variant
// stream, which report bad input by throwing numbered errors. Arrays and other objects are held by
// shared pointer, so several checks turn on whether two holders see one object or two.
int ErrorNumber(const std::function<void()>& f) {
  try {
    f();
  } catch (const host::Error& e) {
    return e.number;
  }
  return 0;
}

TEST(Variant, ConversionsFollowTheHostRules) {
  // Each row has one value and its result, or error number, as long, double and text. Halves round
  // to the even neighbour: 2.5 gives 2, 3.5 gives 4 and " 12.5 " gives 12. 3e10 does not fit 32
  // bits and gives error 6, though it is fine as a double. A comma is no decimal point, so "1,5"
  // gives 13 as a number but stays valid text.
  struct Case {
    Variant value;
    std::optional<int32_t> asLong;  // nullopt: error errLong
    int errLong;
    std::optional<double> asDouble;
    int errDouble;
    std::optional<std::string> asText;
    int errText;
  } cases[] = {
      {Variant(), 0, 0, 0.0, 0, "", 0},
      {Variant::Null(), {}, 94, {}, 94, {}, 94},
      {Variant(true), -1, 0, -1.0, 0, "True", 0},
      {Variant(int16_t{-7}), -7, 0, -7.0, 0, "-7", 0},
      {Variant(2.5), 2, 0, 2.5, 0, "2.5", 0},
      {Variant(3.5), 4, 0, 3.5, 0, "3.5", 0},
      {Variant(-0.5), 0, 0, -0.5, 0, "-0.5", 0},
      {Variant(3e10), {}, 6, 3e10, 0, "30000000000", 0},
      {Variant(1e-5), 0, 0, 1e-5, 0, "1E-05", 0},
      {Variant(" 12.5 "), 12, 0, 12.5, 0, " 12.5 ", 0},
      {Variant("1,5"), {}, 13, {}, 13, "1,5", 0},
      {Variant("abc"), {}, 13, {}, 13, "abc", 0},
      {Variant(std::make_shared<host::VariantArray>()), {}, 13, {}, 13, {}, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(host::VarTypeName(c.value.Type()));
    if (c.asLong)
      EXPECT_EQ(c.value.ToInt32(), *c.asLong);
    else
      EXPECT_EQ(ErrorNumber([&] { c.value.ToInt32(); }), c.errLong);
    if (c.asDouble)
      EXPECT_EQ(c.value.ToDouble(), *c.asDouble);
    else
      EXPECT_EQ(ErrorNumber([&] { c.value.ToDouble(); }), c.errDouble);
    if (c.asText)
      EXPECT_EQ(c.value.ToString(), *c.asText);
    else
      EXPECT_EQ(ErrorNumber([&] { c.value.ToString(); }), c.errText);
  }
  // 40000 is above the 16-bit maximum of 32767, which itself still converts, even from text.
  EXPECT_EQ(ErrorNumber([] { Variant(40000).ToInt16(); }), 6);
  EXPECT_EQ(Variant("32767").ToInt16(), 32767);
}

TEST(Variant, BooleansAndEquality) {
  EXPECT_TRUE(Variant("TRUE").ToBool());
  EXPECT_FALSE(Variant("false").ToBool());
  // Numeric text counts as true when it is not zero; other words, such as "yes", are a type error
  // and not false.
  EXPECT_TRUE(Variant("2").ToBool());
  EXPECT_EQ(ErrorNumber([] { Variant("yes").ToBool(); }), 13);
  EXPECT_FALSE(Variant().ToBool());

  // Numbers compare by value across types, but a number never equals its text here.
  EXPECT_EQ(Variant(int16_t{2}), Variant(2.0));
  EXPECT_NE(Variant(2), Variant("2"));
  auto a = std::make_shared<host::VariantArray>();
  // Arrays compare by identity: two empty ones are different.
  EXPECT_EQ(Variant(a), Variant(a));
  EXPECT_NE(Variant(a), Variant(std::make_shared<host::VariantArray>()));
  EXPECT_TRUE(Variant::Nothing().IsObject());
  EXPECT_EQ(Variant::Nothing().Object(), nullptr);
  // Nothing is an object without an instance, which gives 91; an instance of the wrong class gives
  // 430.
  EXPECT_EQ(ErrorNumber([] { Variant::Nothing().As<host::VariantArray>(); }), 91);
  EXPECT_EQ(ErrorNumber([&] { Variant(a).As<host::StringArray>(); }), 430);
}

TEST(Arrays, IndexesAreCheckedAndHoldersShareElements) {
  auto array = host::VariantArray::Create();
  array->Add(Variant(1));
  array->Add(Variant("two"));
  // Inserting at the count, here 2, appends; inserting at 0 then shifts the rest, leaving 0, 1,
  // "two", 3.0.
  array->Insert(2, Variant(3.0));
  array->Insert(0, Variant(0));
  ASSERT_EQ(array->Count(), 4);
  EXPECT_EQ(array->Element(3).ToDouble(), 3.0);
  // The indexes just outside 0 to 3. Insert alone also accepts 4, the end, so it is tried with 5.
  for (int32_t bad : {-1, 4}) {
    EXPECT_EQ(ErrorNumber([&] { array->Element(bad); }), 9);
    EXPECT_EQ(ErrorNumber([&] { array->Remove(bad); }), 9);
  }
  EXPECT_EQ(ErrorNumber([&] { array->Insert(5, Variant()); }), 9);

  // Copying the pointer shares the elements, while CopyShallow has a list of its own: removing
  // from it leaves the first array at 4.
  auto other = array;
  other->SetElement(1, Variant("changed"));
  EXPECT_EQ(array->Element(1).ToString(), "changed");
  auto copy = array->CopyShallow();
  copy->Remove(0);
  EXPECT_EQ(array->Count(), 4);
  EXPECT_EQ(copy->Count(), 3);
}

TEST(Identifiers, ClassIdentifiersCompareWithoutCaseOrBraces) {
  EXPECT_TRUE(host::SameIdentifier("{3b0389e3-20a8-4125-b4d0-7bb544a0cc5f}", "3B0389E3-20A8-4125-B4D0-7BB544A0CC5F"));
  EXPECT_TRUE(host::SameIdentifier("Quarnel.clsExtension", "quarnel.CLSEXTENSION"));
  // The whole text must match; a common beginning is not enough.
  EXPECT_FALSE(host::SameIdentifier("Quarnel.clsExtension", "Quarnel.clsExtension2"));
  EXPECT_TRUE(host::IsClassIdentifier("{40ACCBDA-720A-4B17-980B-B173F791958E}"));
  EXPECT_FALSE(host::IsClassIdentifier("{40ACCBDA-720A-4B17-980B}"));
}

TEST(VariantStream, KeepsKindsAndRefusesReadsPastTheEndAndObjects) {
  host::VariantStream stream;
  std::vector<Variant> written = {Variant(1), Variant("Shapefile"), Variant(2.5), Variant(false), Variant(int16_t{3}),
                                  Variant(),  Variant::Null()};
  for (const auto& v : written) stream.Write(v);
  // The reader gets the written values and starts at the first of them, apart from the writing
  // stream.
  host::VariantStream reader(stream.Values());
  for (const auto& v : written) {
    Variant got = reader.Read();
    EXPECT_EQ(got.Type(), v.Type());
    // Null is checked by its type alone, not by equality.
    if (!v.IsNull()) {
      EXPECT_EQ(got, v);
    }
  }
  // Caught by hand because the description is checked as well as the number.
  try {
    reader.Read();
    FAIL() << "read past the end";
  } catch (const host::Error& e) {
    EXPECT_EQ(e.number, 20050);
    EXPECT_EQ(e.description, "Read past the end of the stream");
  }
  // Objects are refused when written, even Nothing, which holds no instance.
  EXPECT_EQ(ErrorNumber([&] { stream.Write(Variant(std::make_shared<host::VariantArray>())); }), 20050);
  EXPECT_EQ(ErrorNumber([&] { stream.Write(Variant::Nothing()); }), 20050);
}

}  // namespace
