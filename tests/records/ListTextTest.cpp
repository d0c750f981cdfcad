/*
 * Saves lists of each layout with SaveListText and compares the file byte for byte with text built
 * from list.Items. Failed saves must throw and leave an earlier file as it was.
 */
#include <gtest/gtest.h>

#include "../TestSupport.h"
#include "platform/Error.h"
#include "records/ListText.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Every line ends in a newline, the last one too, and an empty list gives an empty file.
std::string Expected(const TRecordList& list) {
  std::string s;
  for (std::int64_t i = 0; i < list.Items.Count(); ++i) s += list.Items[i] + "\n";
  return s;
}

}  // namespace

TEST(SaveListText, WritesEveryLineWithANewlineForEveryWayOfHoldingThem) {
  const struct {
    const char* what;
    std::function<void(TRecordList&)> fill;
  } cases[] = {
      {"empty", [](TRecordList&) {}},
      {"value-first lines over several blocks",
       [](TRecordList& l) {
         // Each line takes 26 characters and a newline, so the file is 2,700,000 bytes long.
         for (std::uint32_t i = 0; i < 100000; ++i)
           l.AddValueFirst({std::uint8_t(i * 7), std::uint8_t(i), std::uint8_t(i >> 8), std::uint8_t(i >> 16), i + 1});
         // The file must follow the sorted order, not the order of adding.
         l.SetSorted(true);
       }},
      {"index-first lines",
       [](TRecordList& l) {
         for (std::uint32_t i = 0; i < 1000; ++i) l.AddIndexFirst({i + 1, 1, 2, std::uint8_t(i), 4});
       }},
      {"payload lines",
       [](TRecordList& l) {
         for (int i = 0; i < 70000; ++i) l.AddPayload(std::uint8_t(i));
       }},
      {"text lines, one longer than a block",
       [](TRecordList& l) {
         // An empty line still has to produce its newline.
         l.Items.Add("");
         for (int i = 0; i < 50000; ++i) l.Items.Add("line " + std::to_string(i));
         // A single line of 3 MiB, with short lines on both sides to show that the order holds
         // around it.
         l.Items.Add(std::string(3 << 20, 'x'));
         l.Items.Add("after the long one");
       }},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TRecordList list;
    c.fill(list);
    SaveListText(list, dir.File("list.txt"));
    const std::vector<std::uint8_t> bytes = ReadFile(dir.File("list.txt"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Expected(list));
  }
}

TEST(SaveListText, AFailedWriteKeepsTheOldList) {
  TempDir dir;
  TRecordList list;
  list.Items.Add("new");
  WriteFile(dir.File("list.txt"), {'o', 'l', 'd'});
  EXPECT_THROW(SaveListText(list, "/dev/full"), EPlatformError);
  // list.txt is a file, so nothing can be created beneath it.
  EXPECT_THROW(SaveListText(list, dir.File("list.txt/x")), EPlatformError);
  EXPECT_EQ(ReadFile(dir.File("list.txt")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}
