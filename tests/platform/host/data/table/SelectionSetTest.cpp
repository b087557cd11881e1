// A selection set's identifiers as the host hands them out: an enumerator
// in ascending order that answers -1 after the last and starts again on
// Reset, taken at the moment it is asked for; and the recorded call after
// the last add.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/host/CallLog.h"
#include "platform/host/data/table/Table.h"

namespace host {
namespace {

TEST(SelectionSets, EnumerateTheirIdentifiersInAscendingOrder) {
  SelectionSet set(nullptr, {});
  for (const int32_t oid : {9, 2, 5, 2}) set.Add(oid);
  auto ids = set.Enumerator();
  set.Add(1);  // after the enumerator was taken: not in it
  std::vector<int32_t> seen;
  for (int32_t id = ids->Next(); id != -1; id = ids->Next()) seen.push_back(id);
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 5, 9}));
  EXPECT_EQ(ids->Next(), -1) << "the end stays the end";
  ids->Reset();
  EXPECT_EQ(ids->Next(), 2);
  EXPECT_EQ(SelectionSet(nullptr, {}).Enumerator()->Next(), -1);
}

TEST(SelectionSets, TheCallAfterTheLastAddIsRecorded) {
  auto log = std::make_shared<CallLog>();
  SetActiveLog(log);
  SelectionSet set(nullptr, {});
  set.Add(3);
  set.Refresh();
  SetActiveLog(nullptr);
  EXPECT_EQ(log->Count("Refresh", "SelectionSet"), 1u) << log->Text();
}

}  // namespace
}  // namespace host
