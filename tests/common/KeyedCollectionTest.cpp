/*
 * Checks a collection reached by key or by position: how keys are compared, that a duplicate is
 * refused, and that items keep the order in which they were added.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/KeyedCollection.h"

namespace quarnel {
namespace {

TEST(CheckCollectionForKey, ComparesKeysAsTheCollectionDoes) {
  KeyedCollection<std::string> names;  // file names: letter case ignored
  EXPECT_FALSE(CheckCollectionForKey(names, "Ab"));
  EXPECT_FALSE(CheckCollectionForKey(names, ""));
  names.Add("Ab", "first");
  EXPECT_TRUE(CheckCollectionForKey(names, "Ab"));
  EXPECT_TRUE(CheckCollectionForKey(names, "aB"));
  EXPECT_FALSE(CheckCollectionForKey(names, "Abc"));

  KeyedCollection<std::string> values(true);  // field values: "Forest" and "forest" are two categories
  values.Add("Forest", "Forest");
  EXPECT_TRUE(CheckCollectionForKey(values, "Forest"));
  EXPECT_FALSE(CheckCollectionForKey(values, "forest"));
  values.Add("forest", "forest");
  EXPECT_EQ(values.Count(), 2);
}

// Letter case is ignored by default, so "B" clashes with "b", and the refused item leaves the
// count at 2. Positions start at zero, which makes 2 the first one past the end.
TEST(KeyedCollection, RefusesADuplicateKeyAndKeepsTheOrderOfAdding) {
  KeyedCollection<int> c;
  c.Add("b", 2);
  c.Add("a", 1);
  EXPECT_THROW(c.Add("B", 3), host::Error);
  ASSERT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Key(0), "b");
  EXPECT_EQ(c.Item(1), 1);
  EXPECT_EQ(c.Item("A"), 1);
  EXPECT_THROW(c.Item(2), host::Error);
}

}  // namespace
}  // namespace quarnel
