/*
 * Pins down how TRecordList keeps, sorts and reads back its lines, and checks RadixSort and
 * SortKeys against std::sort. Lines go in as text or as typed records, and most tests read them
 * back as text, so the way they are held must not show. The order is that of the characters;
 * zero-padded fields make it equal to the order of the numbers. The script test ties this together
 * by giving two lists the same steps, one as text and one as records, and comparing all that a
 * caller can see after each step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "platform/Error.h"
#include "records/RadixSort.h"
#include "records/RecordList.h"

using namespace tessaly;

namespace {

std::vector<std::string> Lines(const TRecordList& list) {
  std::vector<std::string> out;
  for (std::int64_t i = 0; i < list.Items.Count(); ++i) out.push_back(list.Items[i]);
  return out;
}

// Gives "" when nothing was thrown. Only platform errors are caught, so an exception of another
// type still fails the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EPlatformError& e) {
    return e.Message();
  }
  return "";
}

}  // namespace

TEST(RecordList, SortsValueFirstLinesByValueThenRedGreenBlueThenIndex) {
  TRecordList list;
  // The three lines starting with 020 test the ties: red 010 comes before red 030, and the two
  // with equal colours are ordered by index, 5 before 6.
  const std::vector<std::string> added = {"200 200 200 200 0000000001", "020 030 020 010 0000000002",
                                          "050 100 050 000 0000000003", "005 005 005 005 0000000004",
                                          "020 010 020 030 0000000005", "020 010 020 030 0000000006"};
  for (const auto& line : added) list.Items.Add(line);
  EXPECT_EQ(Lines(list), added);
  list.SetSorted(true);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"005 005 005 005 0000000004", "020 010 020 030 0000000005",
                                                   "020 010 020 030 0000000006", "020 030 020 010 0000000002",
                                                   "050 100 050 000 0000000003", "200 200 200 200 0000000001"}));
}

TEST(RecordList, SortsIndexFirstLinesByRasterIndexAlone) {
  TRecordList list;
  // The other fields would give the opposite order, 000 before 255, so the index must decide. Its
  // zero padding puts 9 before 10 in character order as well.
  list.Items.Add("0000000010 000 000 000 000");
  list.Items.Add("0000000009 255 255 255 255");
  list.SetSorted(true);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"0000000009 255 255 255 255", "0000000010 000 000 000 000"}));
}

// Lines of any shape follow the character order: a space before a digit, a
// shorter line before a longer one with the same start.
TEST(RecordList, OrdersAnyLinesByTheirCharacters) {
  TRecordList list;
  const std::vector<std::string> added = {"12", "1 2", "005 005 005 005 0000000004", "1",        "", "abc",
                                          "ab", "255", "0000000001 000 000 000 000", "\xc3\xa9", "Z"};
  for (const auto& line : added) list.Items.Add(line);
  EXPECT_EQ(Lines(list), added) << "lines read back exactly, in the order added";
  list.SetSorted(true);
  std::vector<std::string> expected = added;
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    // Bytes are compared as unsigned. Where char is signed, the line starting with 0xC3 would
    // otherwise count as negative and come before the digits instead of last.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  });
  EXPECT_EQ(Lines(list), expected);
  // Two places are also checked by hand, apart from the computed order: the empty line is first,
  // and "000..." comes before "005...".
  EXPECT_EQ(list.Items[0], "");
  EXPECT_EQ(list.Items[1], "0000000001 000 000 000 000");
}

// Lines that look like a record but do not fit its packed form stay text.
TEST(RecordList, KeepsNearRecordLinesExactly) {
  // Each line breaks one rule of the packed form: a field above 255, an index above 4294967295, a
  // payload of 256, a letter or a sign among the digits, or a second space that keeps the length
  // at 26.
  const std::vector<std::string> lines = {
      "999 999 999 999 9999999999", "9999999999 999 999 999 999", "256", "005 005 005 005 000000000x", "-01",
      "005 005 005 005  000000004"};
  for (const auto& line : lines) {
    TRecordList list;
    // A fitting record goes in first, so the odd line joins a list that began in a fixed layout.
    // The earlier line must read back unchanged as well.
    list.Items.Add("005 005 005 005 0000000004");
    list.Items.Add(line);
    EXPECT_EQ(list.Items[1], line);
    EXPECT_EQ(list.Items[0], "005 005 005 005 0000000004");
  }
}

TEST(RecordList, PayloadLinesReadBackAndSort) {
  TRecordList list;
  for (int v : {180, 1, 0, 255, 16}) list.AddPayload(static_cast<std::uint8_t>(v));
  // A payload line is the byte as three digits, so 1 reads back as "001" and sorting by characters
  // gives numeric order.
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"180", "001", "000", "255", "016"}));
  list.SetSorted(true);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"000", "001", "016", "180", "255"}));
}

TEST(RecordList, OutOfBoundsNamesThePositionAsked) {
  TRecordList list;
  EXPECT_EQ(ErrorOf([&] { (void)list.Items[0]; }), "List index out of bounds (0)");
  list.Items.Add("001");
  list.Items.Add("002");
  // Position 2 equals the count, which makes it the first one out of bounds.
  EXPECT_EQ(ErrorOf([&] { (void)list.Items[2]; }), "List index out of bounds (2)");
  // Positions are signed, so -1 is reported as such and not as a huge number.
  EXPECT_EQ(ErrorOf([&] { (void)list.Items[-1]; }), "List index out of bounds (-1)");
  // The typed reads check their bounds like Items and give the same message.
  EXPECT_EQ(ErrorOf([&] { (void)list.ValueFirstAt(5); }), "List index out of bounds (5)");
  EXPECT_EQ(ErrorOf([&] { (void)list.PayloadAt(2); }), "List index out of bounds (2)");
}

TEST(RecordList, SortedSwitchOnThenOffKeepsOrderAndAppends) {
  TRecordList list;
  list.Items.Add("003");
  list.Items.Add("001");
  list.SetSorted(true);
  // Switching off does not bring back the order of adding; it only makes later adds go to the end.
  // So "002" ends up behind "003".
  list.SetSorted(false);
  list.Items.Add("002");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"001", "003", "002"}));
}

TEST(RecordList, AddWhileSortedInsertsAtItsPlace) {
  TRecordList list;
  list.SetSorted(true);
  // Add returns the place where the line landed: 5 at 0, then 1 in front of it at 0, then 3
  // between them at 1, and "zzz" after all digits at 3.
  EXPECT_EQ(list.Items.Add("0000000005 000 000 000 000"), 0);
  EXPECT_EQ(list.Items.Add("0000000001 000 000 000 000"), 0);
  EXPECT_EQ(list.Items.Add("0000000003 000 000 000 000"), 1);
  EXPECT_EQ(list.Items.Add("zzz"), 3);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"0000000001 000 000 000 000", "0000000003 000 000 000 000",
                                                   "0000000005 000 000 000 000", "zzz"}));
}

TEST(RecordList, ClearEmptiesAndKeepsTheSwitch) {
  TRecordList list;
  list.AddValueFirst({1, 2, 3, 4, 5});
  list.SetSorted(true);
  const auto generation = list.Generation();
  list.Clear();
  EXPECT_EQ(list.Items.Count(), 0);
  EXPECT_TRUE(list.Sorted());
  // An emptied and refilled list could show the same count, so a view needs the new generation to
  // know that its lines are gone.
  EXPECT_NE(list.Generation(), generation);
  list.SetSorted(false);
  // The list held value-first lines before; once cleared it must take another layout. Count() is 0
  // here, so the index is 1.
  list.AddIndexFirst({static_cast<std::uint32_t>(list.Items.Count() + 1), 9, 9, 9, 9});
  EXPECT_EQ(list.Items[0], "0000000001 009 009 009 009");
}

// A view polls Count() and Generation(): appends leave the generation alone,
// anything that moves lines already shown changes it.
TEST(RecordList, GenerationChangesOnlyWhenShownLinesMove) {
  TRecordList list;
  // Generations are compared only for equal or different; how far the number moves is not
  // promised.
  const auto g0 = list.Generation();
  list.Items.Add("002");
  list.Items.Add("001");
  EXPECT_EQ(list.Generation(), g0);
  // Sorting swaps "002" and "001", both already shown, so the generation has to change.
  list.SetSorted(true);
  const auto g1 = list.Generation();
  EXPECT_NE(g1, g0);
  list.Items.Add("003");  // lands at the end
  EXPECT_EQ(list.Generation(), g1);
  list.Items.Add("000");  // lands in front
  EXPECT_NE(list.Generation(), g1);
}

TEST(RecordList, TypedAccessMatchesTheText) {
  TRecordList list;
  list.AddValueFirst({105, 10, 200, 30, 6});
  EXPECT_EQ(list.Items[0], "105 010 200 030 0000000006");
  EXPECT_EQ(list.ValueFirstAt(0), (ValueFirstRecord{105, 10, 200, 30, 6}));
  // The same fields read from a list held as text.
  list.Items.Add("free text");
  EXPECT_EQ(list.ValueFirstAt(0), (ValueFirstRecord{105, 10, 200, 30, 6}));
  TRecordList other;
  // The same five numbers with the index in front: both the text and the typed read must keep the
  // layouts apart.
  other.AddIndexFirst({6, 105, 10, 200, 30});
  EXPECT_EQ(other.Items[0], "0000000006 105 010 200 030");
  EXPECT_EQ(other.IndexFirstAt(0), (IndexFirstRecord{6, 105, 10, 200, 30}));
}

TEST(RecordList, HoldsFixedLayoutLinesInEightBytes) {
  TRecordList list;
  constexpr int kLines = 100000;
  // Reserved up front, so that spare room from growing does not count against the limit.
  list.Items.SetCapacity(kLines);
  for (int i = 0; i < kLines; ++i) list.AddValueFirst({1, 2, 3, 4, static_cast<std::uint32_t>(i + 1)});
  // Four one-byte fields and a 32-bit index make 64 bits, so 100000 lines may take 800000 bytes at
  // most.
  EXPECT_LE(list.MemoryBytes(), std::size_t{8} * kLines);
}

TEST(RadixSort, AgreesWithStdSort) {
  // A fixed seed gives the same keys on every run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  for (std::size_t n : {0u, 1u, 2u, 95u, 96u, 97u, 1000u, 100000u}) {
    for (int spread : {0, 1, 2}) {
      std::vector<std::uint64_t> keys(n);
      for (auto& k : keys) {
        const std::uint64_t r = rng();
        // Spread 0 varies all eight bytes. Spread 1 varies four and leaves zero bytes between
        // them, which do not affect the order. Spread 2 gives only the keys 0 to 4, so large
        // inputs are full of duplicates.
        k = spread == 0 ? r : spread == 1 ? (r & 0x00FF00FF0000FFFFull) : (r % 5);
      }
      std::vector<std::uint64_t> expected = keys;
      std::sort(expected.begin(), expected.end());
      RadixSort(keys.data(), keys.size());
      EXPECT_EQ(keys, expected) << "n=" << n << " spread=" << spread;
    }
  }
}

// Each shape of keys takes its own road through SortKeys; all must agree with
// a plain sort.
TEST(RadixSort, SortKeysAgreesWithStdSortOnEveryRoad) {
  std::mt19937_64 rng(11);
  // Index-first keys: the indexes 1..N in shuffled order, any colours.
  const auto indexFirst = [&](std::size_t n) {
    TKeyVector keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = i + 1;
    std::shuffle(keys.begin(), keys.end(), rng);
    // The index goes to the upper 32 bits, where it decides the order, and random colours fill the
    // lower 32.
    for (auto& k : keys) k = (k << 32) | static_cast<std::uint32_t>(rng());
    return keys;
  };
  const struct {
    const char* name;
    std::function<TKeyVector(std::size_t)> make;
  } shapes[] = {
      {"index-first, a permutation of 1..N", indexFirst},
      {"index-first, one index twice",
       [&](std::size_t n) {
         auto keys = indexFirst(n);
         // The last key takes the index of the first, so one index occurs twice and another is
         // missing. The colours then have to settle the tie. With fewer than two keys there is
         // nothing to pair.
         if (n > 1) keys[n - 1] = (keys[0] & ~0xFFFFFFFFull) | 5;
         return keys;
       }},
      {"index-first, index 0 and past N",
       [&](std::size_t n) {
         auto keys = indexFirst(n);
         // 7 has an upper half of 0, which is index 0, and the second key gets n + 1. For n = 1000
         // the indexes are 0 and 1001, both outside 1..N.
         if (n > 1) keys[0] = 7, keys[1] = (std::uint64_t{n} + 1) << 32;
         return keys;
       }},
      {"value-first, raster order",
       [&](std::size_t n) {
         TKeyVector keys(n);
         // The value in the top byte is 0 to 6 and two colour bytes are 0 to 3, so many colours
         // repeat. The index rises with i, so keys of equal colour already stand in the right
         // order among themselves.
         for (std::size_t i = 0; i < n; ++i) keys[i] = ((rng() % 7) << 56) | ((rng() & 0x0303) << 32) | (i + 1);
         return keys;
       }},
      {"value-first, one colour for all",
       [&](std::size_t n) {
         TKeyVector keys(n);
         // The upper halves are all the same and the index rises, so the keys are in order before
         // the sort starts.
         for (std::size_t i = 0; i < n; ++i) keys[i] = (0x80112233ull << 32) | (i + 1);
         return keys;
       }},
      {"value-first, indexes out of order",
       [&](std::size_t n) {
         TKeyVector keys(n);
         // The index falls from n to 1; for n = 3 it is 3, 2, 1. Keys with the same value
         // therefore start in the wrong order, and the sort must look at the index too.
         for (std::size_t i = 0; i < n; ++i) keys[i] = ((rng() % 7) << 56) | (n - i);
         return keys;
       }},
  };
  for (const auto& shape : shapes)
    for (std::size_t n : {0u, 1u, 2u, 3u, 1000u, 200000u}) {
      TKeyVector keys = shape.make(n);
      // Copied before the call, because SortKeys works in place.
      TKeyVector expected = keys;
      std::sort(expected.begin(), expected.end());
      SortKeys(keys);
      EXPECT_EQ(keys, expected) << shape.name << ", n=" << n;
    }
}

namespace {

// One line of a script: its layout and its key, added either as text or
// through the typed add of its layout.
struct ScriptLine {
  TLineKind kind;
  std::uint64_t key;
};

// Unpacks the same key that FormatLine prints for the text list, so both lists get their line from
// one source. A kind other than these three adds nothing.
void AddTyped(TRecordList& list, const ScriptLine& l) {
  if (l.kind == TLineKind::kValueFirst) list.AddValueFirst(ValueFirstOfKey(l.key));
  if (l.kind == TLineKind::kIndexFirst) list.AddIndexFirst(IndexFirstOfKey(l.key));
  if (l.kind == TLineKind::kPayload) list.AddPayload(static_cast<std::uint8_t>(l.key));
}

// Everything a caller can see of a list.
std::string Seen(const TRecordList& list) {
  // The generation is part of the result, so the two lists must change it at the same steps and
  // not merely hold the same lines.
  std::string s = "sorted=" + std::to_string(list.Sorted()) + " generation=" + std::to_string(list.Generation()) + "\n";
  for (std::int64_t i = 0; i < list.Items.Count(); ++i) {
    // Every line is read through every typed accessor, whatever its own layout, so the two lists
    // must also agree on reads that do not fit the line.
    const ValueFirstRecord v = list.ValueFirstAt(i);
    const IndexFirstRecord x = list.IndexFirstAt(i);
    s += list.Items[i] + " | " + std::to_string(v.Value) + "," + std::to_string(v.Index) + " | " +
         std::to_string(x.Index) + "," + std::to_string(x.Blue) + " | " + std::to_string(list.PayloadAt(i)) + "\n";
  }
  // A read just past the end adds its error message, which names the count.
  return s + ErrorOf([&] { (void)list.Items[list.Items.Count()]; });
}

// The arguments follow the order of the printed line, so V(5, 5, 5, 5, 4) stands for "005 005 005
// 005 0000000004".
ScriptLine V(std::uint8_t v, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint32_t i) {
  return {TLineKind::kValueFirst, KeyOf(ValueFirstRecord{v, r, g, b, i})};
}
ScriptLine I(std::uint32_t i, std::uint8_t v, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return {TLineKind::kIndexFirst, KeyOf(IndexFirstRecord{i, v, r, g, b})};
}
// The key of a payload line is the byte itself.
ScriptLine P(std::uint8_t p) { return {TLineKind::kPayload, p}; }

}  // namespace

// A step adds a line, switches Sorted, clears, or makes a read fail; the
// list fed text and the list fed records must agree after each.
TEST(RecordList, TextAndTypedAddsGiveTheSameListAtEveryStep) {
  enum Op { kAdd, kSortOn, kSortOff, kClear, kBadRead };
  struct Step {
    Op op;
    // Used by kAdd only; the other steps leave it at its default.
    ScriptLine line{};
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } scripts[] = {
      // clang-format off
      {"value-first, sorted, inserted while sorted",
       {{kAdd, V(105, 10, 200, 30, 6)}, {kAdd, V(5, 5, 5, 5, 4)}, {kBadRead}, {kSortOn}, {kAdd, V(20, 10, 20, 30, 5)},
        {kAdd, V(0, 0, 0, 0, 1)}, {kAdd, V(255, 255, 255, 255, 0xFFFFFFFFu)}, {kSortOff}, {kAdd, V(1, 1, 1, 1, 2)}}},
      {"index-first, then payload lines turn it to text",
       {{kAdd, I(10, 0, 0, 0, 0)}, {kAdd, I(9, 255, 255, 255, 255)}, {kSortOn}, {kBadRead}, {kAdd, P(7)},
        {kSortOff}, {kAdd, I(1, 2, 3, 4, 5)}, {kSortOn}, {kAdd, V(1, 2, 3, 4, 5)}}},
      {"payload, sorted, cleared, refilled with another layout",
       {{kAdd, P(180)}, {kAdd, P(1)}, {kAdd, P(255)}, {kSortOn}, {kAdd, P(16)}, {kBadRead}, {kClear},
        {kAdd, V(9, 9, 9, 9, 9)}, {kSortOff}, {kAdd, V(8, 8, 8, 8, 8)}, {kAdd, P(0)}, {kSortOn}}},
      {"empty and sorted from the start",
       {{kSortOn}, {kAdd, I(5, 1, 1, 1, 1)}, {kAdd, I(1, 1, 1, 1, 1)}, {kAdd, I(3, 1, 1, 1, 1)}, {kClear},
        {kClear}, {kSortOff}, {kAdd, P(3)}, {kAdd, P(2)}}},
      // clang-format on
  };
  for (const auto& script : scripts) {
    // A fresh pair for each script, so no layout or stored room carries over from the one before.
    TRecordList text, typed;
    for (std::size_t n = 0; n < script.steps.size(); ++n) {
      const Step& step = script.steps[n];
      // Both lists take the step before they are compared.
      for (TRecordList* list : {&text, &typed}) {
        switch (step.op) {
          case kAdd:
            if (list == &text)
              list->Items.Add(FormatLine(step.line.kind, step.line.key));
            else
              AddTyped(*list, step.line);
            break;
          case kSortOn:
            list->SetSorted(true);
            break;
          case kSortOff:
            list->SetSorted(false);
            break;
          case kClear:
            list->Clear();
            break;
          case kBadRead:
            // -1 is out of bounds for a list of any length, so the read must throw. The comparison
            // after the step then shows whether the failed read left both lists alike.
            EXPECT_NE(ErrorOf([&] { (void)list->ValueFirstAt(-1); }), "");
            break;
        }
      }
      // Ends the test at the first difference, since later steps would only repeat it; the message
      // names the script and the step.
      ASSERT_EQ(Seen(text), Seen(typed)) << script.name << ", after step " << n;
    }
  }
}

// A cleared list keeps its storage for the next fill of its size; clearing
// it again while empty gives the storage back.
TEST(RecordList, KeepsItsStorageForTheNextFillUntilClearedEmpty) {
  constexpr int kLines = 1000;
  const auto fill = [](TRecordList& list) {
    // With the room reserved first, the storage is exactly 8 * 1000 = 8000 bytes, which lets the
    // checks below ask for equality.
    list.Items.SetCapacity(kLines);
    for (int i = 0; i < kLines; ++i) list.AddIndexFirst({static_cast<std::uint32_t>(i + 1), 1, 2, 3, 4});
  };
  TRecordList list;
  fill(list);
  EXPECT_EQ(list.MemoryBytes(), std::size_t{8} * kLines);
  list.Clear();
  EXPECT_EQ(list.MemoryBytes(), std::size_t{8} * kLines) << "kept for the next fill";
  fill(list);
  EXPECT_EQ(list.MemoryBytes(), std::size_t{8} * kLines) << "the next fill took the kept storage";
  list.SetSorted(true);
  EXPECT_EQ(list.MemoryBytes(), std::size_t{8} * kLines) << "the sort's room is given back";
  list.Clear();
  // The first Clear empties the list and keeps the 8000 bytes; this one finds it empty and frees
  // them.
  list.Clear();
  EXPECT_EQ(list.MemoryBytes(), 0u);
}

TEST(RecordLine, FormatsEveryFieldWithItsWidth) {
  const struct {
    // The widths are three digits for a byte and ten for an index. The largest 32-bit index,
    // 4294967295, has just ten digits, so no field can outgrow its width.
    std::string line, expected;
  } cases[] = {
      {FormatValueFirst({255, 0, 9, 100, 4294967295u}), "255 000 009 100 4294967295"},
      {FormatValueFirst({7, 42, 199, 1, 1000}), "007 042 199 001 0000001000"},
      {FormatIndexFirst({1234567890u, 1, 22, 255, 0}), "1234567890 001 022 255 000"},
      {FormatIndexFirst({999999, 10, 99, 101, 110}), "0000999999 010 099 101 110"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}
