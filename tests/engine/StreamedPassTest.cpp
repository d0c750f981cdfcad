// The streamed Encrypt and Decrypt against the in-memory ones: the same
// bytes written, the same watermark, the same wholeness count.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <tuple>

#include "../TestSupport.h"
#include "analysis/Wholeness.h"
#include "engine/Marking.h"
#include "engine/StreamedPass.h"
#include "pictures/PictureFile.h"
#include "pictures/PictureRows.h"
#include "platform/Error.h"

namespace tessaly {
namespace {

using test::Rgb;

struct StreamCase {
  const char* name;
  int width, height;
  int colours;   // distinct colours: few make many ties in the ranking
  bool topDown;  // the source file's row order
  // The source must have at least 2 + wmWidth * wmHeight pixels; 255 x 255 needs 65027, which 303
  // x 240 = 72720 covers.
  int wmWidth, wmHeight;
};

// Pixels drawn from a few colours, so that whole runs of the ranking tie on
// value, red, green and blue and only the position orders them.
TBitmap TiedPicture(const StreamCase& c) {
  // Seeded from the size, so a case gets the same picture each time.
  std::mt19937 rng(static_cast<unsigned>(c.width * 31 + c.height));
  std::vector<Rgb> palette(static_cast<std::size_t>(c.colours));
  for (auto& p : palette)
    p = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
  std::vector<Rgb> px(static_cast<std::size_t>(c.width) * c.height);
  for (auto& p : px) p = palette[rng() % palette.size()];
  return test::MakeBitmap24(c.width, c.height, px);
}

// A 24-bit BMP with its rows top-down (negative height), as other tools write them.
std::vector<std::uint8_t> TopDownBmp(const TBitmap& b) {
  // Rows are padded to a multiple of four bytes: 301 pixels take 903 bytes and a stride of 904.
  const std::size_t stride = (3 * static_cast<std::size_t>(b.Width()) + 3) / 4 * 4;
  // 54 bytes are the 14-byte file header and the 40-byte info header. The zero fill also supplies
  // the row padding and the header fields not set below.
  std::vector<std::uint8_t> f(54 + stride * b.Height(), 0);
  // BMP numbers are stored with the lowest byte first, whatever the order on the machine.
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put32(2, static_cast<std::uint32_t>(f.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(b.Width()));
  // The negative height is what marks the rows as top-down; the copy below must then store row 0
  // first.
  put32(22, static_cast<std::uint32_t>(-b.Height()));
  f[26] = 1, f[28] = 24;
  for (int y = 0; y < b.Height(); ++y) std::memcpy(&f[54 + stride * y], b.ScanLine(y), 3 * std::size_t(b.Width()));
  return f;
}

class StreamedPassTest : public ::testing::TestWithParam<StreamCase> {
 protected:
  std::string SourceFile(const TBitmap& source) {
    const std::string path = dir_.File("source.bmp");
    if (GetParam().topDown)
      test::WriteFile(path, TopDownBmp(source));
    else
      source.SaveToFile(path);
    return path;
  }
  test::TempDir dir_;
};

TEST_P(StreamedPassTest, WritesTheInMemoryBytesAndReadsThemBack) {
  const StreamCase& c = GetParam();
  const TBitmap source = TiedPicture(c);
  const TBitmap watermark =
      test::MakeGrey8(c.wmWidth, c.wmHeight, [](int x, int y) { return (x * 7 + y * 13) & 0xFF; });
  const std::string sourcePath = SourceFile(source);
  const auto reader = OpenRowReader(sourcePath);
  ASSERT_TRUE(reader);
  // Asserted so that a case which would not be streamed fails here, before any comparison.
  ASSERT_TRUE(StreamsEncrypt(*reader, watermark));

  const std::string streamed = dir_.File("streamed.bmp"), whole = dir_.File("whole.bmp");
  StreamedEncryptToBmp(*reader, watermark, streamed);
  // Works on copies, because the source is needed again for Decrypt and the wholeness check.
  const TMarking m = MarkPicture(TBitmap(source), TBitmap(watermark));
  m.Embedded->SaveToFile(whole);
  // Compares the files byte for byte, so headers and padding must agree as well as pixels.
  ASSERT_EQ(test::ReadFile(streamed), test::ReadFile(whole));

  // Decrypt of the untouched picture, then of one changed beyond the hidden bits.
  TBitmap marked;
  marked.LoadFromFile(whole);
  for (int changed : {0, 1}) {
    if (changed) {
      // Flips a high bit in the blue of the middle row's first pixel, then one in the red of the
      // very last pixel. Both lie above the payload bits, three in blue and two in red, so exactly
      // two pixels count as changed while the hidden bytes stay.
      marked.ScanLine(c.height / 2)[0] ^= 0x80;
      marked.ScanLine(c.height - 1)[3 * (c.width - 1) + 2] ^= 0x10;
      marked.SaveToFile(whole);
    }
    // Opened anew in each round, since the file has been rewritten in the second. The source
    // reader is kept, so it must be able to serve several passes over the same rows.
    const auto markedReader = OpenRowReader(whole);
    ASSERT_TRUE(markedReader);
    ASSERT_TRUE(StreamsDecrypt(*reader, *markedReader));
    // The last argument is true here, and the tampered count is expected to be present in the
    // result.
    const TStreamedDecrypt d = StreamedDecrypt(*reader, *markedReader, true);
    const TMarking back = ExtractWatermark(TBitmap(source), TBitmap(marked));
    d.Watermark.SaveToFile(dir_.File("w1.bmp"));
    back.Extracted->SaveToFile(dir_.File("w2.bmp"));
    EXPECT_EQ(test::ReadFile(dir_.File("w1.bmp")), test::ReadFile(dir_.File("w2.bmp")));
    EXPECT_EQ(d.TamperedPixels, CheckWholeness(source, marked).TamperedPixels);
    // 99 stands for an absent count and matches neither expectation, so a result without a count
    // fails.
    EXPECT_EQ(d.TamperedPixels.value_or(99), changed ? 2u : 0u);
    // Verify's figures.
    const TWholeness w = CheckWholeness(source, marked);
    const TStreamedCheck v = StreamedCheck(*reader, *markedReader);
    EXPECT_EQ(v.TamperedPixels, w.TamperedPixels.value_or(99));
    EXPECT_EQ(std::make_tuple(v.CarrierWidth, v.CarrierHeight, v.HeaderFits),
              std::make_tuple(w.CarrierWidth, w.CarrierHeight, w.HeaderFits));
    if (w.Box) {
      // Right and Bottom are inclusive, hence the + 1. In the 301 x 250 case the changed pixels
      // are at (0, 125) and (300, 249), which gives a box 301 wide and 125 high.
      EXPECT_EQ((TTamperBox{int(v.Left), int(v.Top), int(v.Right - v.Left + 1), int(v.Bottom - v.Top + 1)}), *w.Box);
    }
  }
}

// Widths that leave 0 to 3 bytes of padding; tied and untied colours; both
// row orders; the largest watermark.
INSTANTIATE_TEST_SUITE_P(Layouts, StreamedPassTest,
                         ::testing::Values(StreamCase{"TiedBottomUp", 301, 250, 4, false, 20, 10},
                                           StreamCase{"TiedTopDown", 302, 250, 3, true, 17, 9},
                                           StreamCase{"OneColour", 303, 240, 1, false, 255, 255},
                                           StreamCase{"ManyColoursTopDown", 1100, 70, 1 << 16, true, 255, 255},
                                           StreamCase{"TallNarrow", 5, 20000, 50, false, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StreamedRows, InfoDescribesPicturesPastTheLoadersLimit) {
  // 280 million pixels: past what is loaded, within what streams.
  TBitmap header;
  header.SetWidth(20000);
  header.SetHeight(1);
  header.SetPixelFormat(TPixelFormat::pf24bit);
  // Only one row of pixels is really there. The height is overwritten afterwards, so
  // DescribePicture has to take the size from the header alone, and a full picture need not be
  // held in memory.
  std::vector<std::uint8_t> bytes = TopDownBmp(header);
  // Negative for top-down rows; the height reported must be the positive 14000.
  const std::int32_t rows = -14000;
  std::memcpy(&bytes[22], &rows, 4);
  const TPictureInfo info = DescribePicture(bytes.data(), bytes.size());
  EXPECT_EQ(std::make_tuple(info.width, info.height), std::make_tuple(20000, 14000));
  TBitmap b;
  EXPECT_THROW(b.LoadFromMemory(bytes.data(), bytes.size()), EPlatformError);
}

TEST(StreamedRows, FileEndingEarlyIsLeftToTheLoader) {
  test::TempDir dir;
  const TBitmap source = test::RandomBitmap24(300, 250, 5);
  const std::string path = dir.File("s.bmp");
  source.SaveToFile(path);
  std::vector<std::uint8_t> bytes = test::ReadFile(path);
  // Rows of 300 pixels are exactly 900 bytes with no padding, so the ten bytes cut off are pixel
  // data.
  bytes.resize(bytes.size() - 10);
  test::WriteFile(path, bytes);
  // A short file gives no reader instead of an error, which lets the caller fall back on the
  // ordinary loader.
  EXPECT_FALSE(OpenRowReader(path));
}

TEST(StreamedRows, FileShrinkingUnderTheReaderNamesFileAndRow) {
  test::TempDir dir;
  const TBitmap source = test::RandomBitmap24(300, 250, 6);
  const std::string path = dir.File("s.bmp");
  source.SaveToFile(path);
  const auto reader = OpenRowReader(path);
  ASSERT_TRUE(reader);
  // Cut only after opening, so the length was still right when the reader was made. 1000 bytes
  // leave the header, one full row and 46 bytes, far less than the ten rows asked for.
  std::filesystem::resize_file(path, 1000);
  std::vector<std::uint8_t> rows(3 * 300 * 10);
  try {
    reader->ReadRows(0, 10, rows.data());
    FAIL();
  } catch (const EPlatformError& e) {
    EXPECT_NE(e.Message().find(path), std::string::npos);
    EXPECT_NE(e.Message().find("row 1"), std::string::npos);
  }
}

TEST(StreamedRows, DiskFillingLeavesNothing) {
  test::TempDir dir;
  const TBitmap source = test::RandomBitmap24(400, 300, 7);
  const TBitmap watermark = test::MakeGrey8(10, 10, [](int x, int y) { return x + y; });
  const std::string path = dir.File("s.bmp"), out = dir.File("out.bmp");
  // Saved before the limit is lowered, because this file of about 360,000 bytes would exceed it
  // too.
  source.SaveToFile(path);
  const auto reader = OpenRowReader(path);
  ASSERT_TRUE(reader);
  // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
  // it lets the write fail with an error that the code under test can report.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered, so it can be raised again afterwards.
  small.rlim_cur = 100000;  // the disk fills in the middle of the picture
  setrlimit(RLIMIT_FSIZE, &small);
  // Kept until the limit is back to normal; it stays empty if nothing is thrown, and the
  // comparison below then fails.
  std::string error;
  try {
    StreamedEncryptToBmp(*reader, watermark, out);
  } catch (const EPlatformError& e) {
    error = e.Message();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(error, msg::CannotCreateFile(out));
  // Counts all entries in the directory, so a partial output or a leftover temporary file would
  // show.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // the source alone
}

}  // namespace
}  // namespace tessaly
