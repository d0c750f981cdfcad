/*
 * Checks the texts that errors show to the user, from the messages built around a name or number
 * to the sentence made of a message and its reason. DisplayText adds the punctuation, and its rule
 * for the closing full stop applies to the end of the joined text.
 */
#include <gtest/gtest.h>

#include "platform/Error.h"

using namespace tessaly;

// The last byte decides: ')', '-' and '.' itself get no stop, while '/', the character right after
// '.', does. The final byte of "é", 0xA9, must count as unsigned, since as a negative char it
// would sort before '.'.
TEST(DisplayText, AppendsAFullStopOnlyAfterCharactersThatSortAfterIt) {
  const struct {
    std::string message, shown;
  } cases[] = {
      {"Bitmap image is not valid", "Bitmap image is not valid."},
      {"List index out of bounds (5)", "List index out of bounds (5)"},
      {"Cannot open file /tmp/a.bmp", "Cannot open file /tmp/a.bmp."},
      {"Finished..", "Finished.."},
      {"ends with a dash-", "ends with a dash-"},
      {"ends with a slash/", "ends with a slash/."},
      {"caf\xc3\xa9", "caf\xc3\xa9."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayText(c.message), c.shown) << c.message;
}

TEST(Messages, AreTheTextsTheUserSees) {
  EXPECT_EQ(msg::CannotOpenFile("x.bmp"), "Cannot open file x.bmp");
  EXPECT_EQ(msg::CannotCreateFile("y.bmp"), "Cannot create file y.bmp");
  EXPECT_EQ(msg::ListIndexOutOfBounds(7), "List index out of bounds (7)");
  EXPECT_EQ(msg::InvalidInteger("4294967296"), "'4294967296' is not a valid integer value");
}

// An empty reason adds no colon. A reason ending in ")" leaves the whole sentence without a full
// stop, even though the message alone would get one.
TEST(DisplayText, SaysAFailureAndItsReasonAsOneSentence) {
  const struct {
    std::string message, reason, shown;
  } cases[] = {
      {"Stream read error", "end of stream", "Stream read error: end of stream."},
      {"Cannot create file /tmp/a.png", "Permission denied", "Cannot create file /tmp/a.png: Permission denied."},
      {"Cannot open file k", "Is a directory", "Cannot open file k: Is a directory."},
      {"Bitmap image is not valid", "", "Bitmap image is not valid."},
      {"List index out of bounds (5)", "", "List index out of bounds (5)"},
      {"JPEG image is not valid", "Premature end of JPEG file (4)",
       "JPEG image is not valid: Premature end of JPEG file (4)"},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayText(c.message, c.reason), c.shown) << c.message;
}
