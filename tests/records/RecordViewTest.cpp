// A list showing a rule's lines against a list that stores the same lines:
// after every step both read the same, line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/Error.h"
#include "records/RecordList.h"

using namespace tessaly;

namespace {

// Lines given by a table of keys; sorted, the keys in ascending order.
class TableRule : public TLineRule {
 public:
  TableRule(TLineKind kind, std::vector<std::uint64_t> keys) : kind_(kind), keys_(std::move(keys)) {}
  TLineKind Kind() const override { return kind_; }
  std::size_t Lines() const override { return keys_.size(); }
  std::uint64_t AddedKey(std::size_t i) const override { return keys_[i]; }
  // Sorts a copy, so AddedKey still gives the added order afterwards. SortedKey reads that copy,
  // which is empty before the first Sort.
  bool Sort() override {
    sorted_ = keys_;
    std::sort(sorted_.begin(), sorted_.end());
    return kind_ != TLineKind::kPayload;  // payload lines: the list sorts its own copies
  }
  std::uint64_t SortedKey(std::size_t i) const override { return sorted_[i]; }

 private:
  TLineKind kind_;
  std::vector<std::uint64_t> keys_, sorted_;
};

// Three lines start with 20, and the last two differ only in their final value, 5 against 6, so
// their order hangs on the later values.
const std::vector<std::uint64_t> kValueFirst = {
    KeyOf(ValueFirstRecord{200, 200, 200, 200, 1}), KeyOf(ValueFirstRecord{20, 30, 20, 10, 2}),
    KeyOf(ValueFirstRecord{50, 100, 50, 0, 3}),     KeyOf(ValueFirstRecord{5, 5, 5, 5, 4}),
    KeyOf(ValueFirstRecord{20, 10, 20, 30, 5}),     KeyOf(ValueFirstRecord{20, 10, 20, 30, 6})};
// The value 1 comes twice, so a sort meets equal lines, and 0 and 255 are the ends of a byte. Step
// casts these keys to std::uint8_t, so a larger one would be cut.
const std::vector<std::uint64_t> kPayload = {180, 1, 0, 255, 1};

std::string Snapshot(const TRecordList& list) {
  std::string s = (list.Sorted() ? "sorted:" : "unsorted:");
  // The bar keeps the line ends in the comparison: without it "ab", "c" and "a", "bc" would give
  // the same text.
  for (std::int64_t i = 0; i < list.Items.Count(); ++i) s += list.Items[i] + "|";
  // Reads one past the last line on purpose, index 0 on an empty list. The error's message joins
  // the snapshot, so both lists must refuse the index in the same words.
  try {
    (void)list.Items[list.Items.Count()];
  } catch (const EPlatformError& e) {
    s += e.Message();
  }
  return s;
}

// Steps: "n" adds the next line of the table (typed for even positions, as
// text for odd ones), "a:TEXT" adds a text, "s+" / "s-" switch Sorted, "c" clears.
void Step(TRecordList& list, const std::vector<std::uint64_t>& keys, TLineKind kind, const std::string& step,
          std::size_t& next) {
  if (step == "n") {
    // The table starts over after its last key: a seventh "n" on six keys gives 6 % 6 = 0, the
    // first line again.
    const std::uint64_t key = keys[next % keys.size()];
    // Tests the position before the increment, the one that picked the key. A "c" step leaves the
    // position alone, so "n", "n", "c", "n" goes on with the third key.
    if (next++ % 2 == 1) {
      list.Items.Add(FormatLine(kind, key));
    } else if (kind == TLineKind::kPayload) {
      list.AddPayload(static_cast<std::uint8_t>(key));
    } else {
      list.AddValueFirst(ValueFirstOfKey(key));
    }
  } else if (step.rfind("a:", 0) == 0) {
    list.Items.Add(step.substr(2));
  } else if (step == "c") {
    list.Clear();
  } else {
    list.SetSorted(step == "s+");
  }
}

struct ViewCase {
  const char* name;
  bool payload;
  std::vector<std::string> steps;
  bool viewAtEnd;  // the list still shows the rule at the end
};

class RecordViewTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(RecordViewTest, ReadsLikeAStoredList) {
  const ViewCase& c = GetParam();
  const TLineKind kind = c.payload ? TLineKind::kPayload : TLineKind::kValueFirst;
  const std::vector<std::uint64_t>& keys = c.payload ? kPayload : kValueFirst;
  TRecordList view, stored;
  view.ShowView(std::make_shared<TableRule>(kind, keys));
  std::size_t nextView = 0, nextStored = 0;
  // Read after ShowView, so that only the growth during the steps is compared, not what showing
  // the rule may have added.
  std::uint64_t generationView = view.Generation(), generationStored = stored.Generation();
  for (const std::string& step : c.steps) {
    Step(view, keys, kind, step, nextView);
    Step(stored, keys, kind, step, nextStored);
    ASSERT_EQ(Snapshot(view), Snapshot(stored)) << "after " << step;
    // A view polling the lists sees a change of order in both or in neither.
    EXPECT_EQ(view.Generation() - generationView, stored.Generation() - generationStored) << "after " << step;
  }
  // Equal snapshots cannot tell whether the lines come from the rule or are stored, so the list
  // itself is asked.
  EXPECT_EQ(view.View() != nullptr, c.viewAtEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RecordViewTest,
    ::testing::Values(ViewCase{"AllLinesThenSorted", false, {"n", "n", "n", "n", "n", "n", "s+"}, true},
                      ViewCase{"StoppedHalfwayThenSorted", false, {"n", "n", "n", "s+"}, false},
                      ViewCase{
                          "SortedOffThenALineAtTheEnd", false, {"n", "n", "n", "n", "n", "n", "s+", "s-", "n"}, false},
                      ViewCase{"SortedOnOffOn", false, {"n", "n", "n", "n", "n", "n", "s+", "s-", "s+"}, true},
                      ViewCase{"ALineThatIsNotTheNext", false, {"n", "n", "a:005 005 005 005 0000000004", "n"}, false},
                      ViewCase{"ATextLineThenSorted", false, {"n", "n", "a:hello", "n", "s+"}, false},
                      ViewCase{"ALineOfAnotherLayout", false, {"n", "a:0000000009 001 002 003 004", "s+"}, false},
                      ViewCase{"SortedWhileEmptyThenLines", false, {"s+", "n", "n", "s-", "n"}, false},
                      ViewCase{"OneLineSortedOnAndOff", false, {"n", "s+", "s-", "n", "n", "n", "n", "n", "s+"}, true},
                      ViewCase{"PastTheLastLine", false, {"n", "n", "n", "n", "n", "n", "n"}, false},
                      ViewCase{"ClearedAndRefilled", false, {"n", "n", "c", "n", "n"}, false},
                      ViewCase{"PayloadLinesSorted", true, {"n", "n", "n", "n", "n", "s+"}, false},
                      ViewCase{"PayloadLinesHalfway", true, {"n", "n", "a:07", "n"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordView, AddingViewLinesPastTheRuleIsRefused) {
  TRecordList list;
  list.ShowView(std::make_shared<TableRule>(TLineKind::kValueFirst, kValueFirst));
  list.AddViewLines(4);
  try {
    // Four of the six lines are in, so only two of these three fit. The count of 6 below shows
    // that those two stay although the call throws.
    list.AddViewLines(3);
    FAIL() << "no error";
  } catch (const EPlatformError& e) {
    EXPECT_EQ(e.Message(), "Unable to insert a line");
  }
  EXPECT_EQ(list.Items.Count(), 6);
  EXPECT_EQ(list.ValueFirstAt(5).Index, 6u);
}

}  // namespace
