// The seal: a picture sealed checks whole, also saved again losslessly; a
// table of changes (pasted, erased, written over, copied within, collaged,
// cropped) found block by block; the changed blocks rebuilt at 10, 25 and
// 50 % replaced; other keys and unsealed pictures find nothing; any size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "analysis/Figures.h"
#include "pictures/Bitmap.h"
#include "pictures/PictureFile.h"
#include "robust/RobustMark.h"
#include "seal/Seal.h"

using namespace tessaly;

namespace {

constexpr std::string_view kKey = "seal test key";

// A photo-like picture: smooth light, soft discs, fine texture and a little
// noise; seed picks another picture of the same kind.
TBitmap Photo(int width, int height, unsigned seed) {
  // The same size and seed give the same picture within one standard library, which is how a test
  // gets back the unsealed source of SealedPhoto by calling Photo(256, 256, 1) again. Discs and
  // noise draw from one generator, so an added or reordered draw changes every picture made here,
  // and with it the figures the tests measure.
  TBitmap b;
  b.Allocate(width, height, TPixelFormat::pf24bit);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  struct Disc {
    double x, y, r, c[3];
  };
  std::vector<Disc> discs(12);
  // Braced values are evaluated left to right, so the draws come in a fixed order: centre, radius
  // (8 to 38 pixels), then the three colours.
  for (Disc& d : discs) d = {u(rng) * width, u(rng) * height, 8 + 30 * u(rng), {u(rng), u(rng), u(rng)}};
  std::normal_distribution<double> noise(0, 1.5);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      double c[3] = {60 + 120.0 * x / width, 90 + 80.0 * y / height, 150 - 60.0 * (x + y) / (width + height)};
      for (const Disc& d : discs) {
        const double dist = std::hypot(x - d.x, y - d.y);
        // The disc's weight rises from 0 at its radius to 1 two pixels further in: at r = 20, a
        // pixel 19 from the centre gets 0.5.
        const double a = std::clamp(d.r - dist, 0.0, 2.0) / 2;  // soft edge
        for (int k = 0; k < 3; ++k) c[k] = (1 - a) * c[k] + a * 255 * d.c[k];
      }
      const double texture = 6 * std::sin(x * 0.7 + seed) * std::sin(y * 0.5);
      // The clamp comes before the cast because converting a double outside 0 to 255 to a byte is
      // undefined.
      for (int k = 0; k < 3; ++k)
        row[3 * x + k] = static_cast<std::uint8_t>(std::clamp(c[k] + texture + noise(rng), 0.0, 255.0));
    }
  }
  return b;
}

// SealPicture writes into the bitmap it is given, so the copy keeps the source as it was.
TBitmap Sealed(const TBitmap& source, int block = kSealDefaultBlock) {
  TBitmap b = source;
  SealPicture(b, kKey, {block});
  return b;
}

// Sealed once, at the first call, and then shared by the tests. It is const so that no test can
// change it for the next one; whoever tampers with it works on a copy.
const TBitmap& SealedPhoto() {
  static const TBitmap b = Sealed(Photo(256, 256, 1));
  return b;
}

// The rectangle must lie inside b, as nothing here clips it. Rows are copied one at a time at 3
// bytes a pixel, so both pictures must be 24-bit.
TBitmap Crop(const TBitmap& b, int x, int y, int w, int h) {
  TBitmap out;
  out.Allocate(w, h, TPixelFormat::pf24bit);
  for (int r = 0; r < h; ++r) std::copy_n(b.ScanLine(y + r) + 3 * x, 3 * w, out.ScanLine(r));
  return out;
}

// Hands f the picture's own coordinates, not those of the rectangle, and a pointer to the pixel's
// three bytes to overwrite. The rectangle must lie inside the picture.
void Fill(TBitmap& b, int x0, int y0, int w, int h, const std::function<void(int, int, std::uint8_t*)>& f) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) f(x, y, b.ScanLine(y) + 3 * x);
}

// How a check's block map matches the pixels that differ from the sealed
// picture: the share of changed blocks flagged, and of the blocks more than
// one block away from any change that are flagged.
struct TFound {
  // Both shares run from 0 to 1; a good check brings the first near 1 and the second near 0.
  double changedFlagged = 0, untouchedFlagged = 0;
  int changed = 0;
};

// The block map is laid out on the grid of the picture as it was sealed, so for a crop ox and oy
// say where its top left pixel lay there. Pixel (40, 40) of a crop taken at (19, 6) is compared
// with (59, 46) and counts for block (7, 5) of 8 x 8 pixels. This overload takes a check; the one
// with two bitmaps measures picture quality.
TFound Compare(const TBitmap& sealed, const TBitmap& tampered, const TSealCheck& c, int ox = 0, int oy = 0) {
  const int n = c.BlockSize;
  std::vector<int> differs(c.BlockMap.size(), 0);
  for (int y = 0; y < tampered.Height(); ++y)
    for (int x = 0; x < tampered.Width(); ++x)
      if (std::memcmp(sealed.ScanLine(y + oy) + 3 * (x + ox), tampered.ScanLine(y) + 3 * x, 3)) {
        // Pixels beyond the last whole block count for that block. With 3 blocks of 8 across, x =
        // 30 gives 30 / 8 = 3, which the minimum brings back to 2.
        const int bx = std::min((x + ox) / n, c.BlocksX - 1), by = std::min((y + oy) / n, c.BlocksY - 1);
        differs[std::size_t(by) * c.BlocksX + bx] = 1;
      }
  TFound f;
  int flagged = 0, far = 0, farFlagged = 0;
  for (int by = 0; by < c.BlocksY; ++by)
    for (int bx = 0; bx < c.BlocksX; ++bx) {
      const std::size_t b = std::size_t(by) * c.BlocksX + bx;
      // A block the crop cut away can be neither found nor missed, so it enters neither share.
      if (c.BlockMap[b] == kSealMissing) continue;
      const bool isFlagged = c.BlockMap[b] == kSealChanged;
      if (differs[b]) {
        ++f.changed;
        flagged += isFlagged;
        continue;
      }
      // An unchanged block that touches a changed one, also at a corner, is left out of both
      // shares: a check may flag it or not without affecting the result.
      bool near = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = bx + dx, y = by + dy;
          near =
              near || (x >= 0 && y >= 0 && x < c.BlocksX && y < c.BlocksY && differs[std::size_t(y) * c.BlocksX + x]);
        }
      if (near) continue;
      ++far;
      farFlagged += isFlagged;
    }
  // With nothing to count the shares take their perfect values, 1 and 0, so a change that altered
  // no pixel would pass both limits. That is why the tamper test also demands changed > 0.
  f.changedFlagged = f.changed ? double(flagged) / f.changed : 1;
  f.untouchedFlagged = far ? double(farFlagged) / far : 0;
  return f;
}

struct TTamperCase {
  const char* name;
  std::function<TBitmap(const TBitmap&)> tamper;
};

// GoogleTest finds this by its name and the argument's type, and shows the case's name in messages
// instead of the object's raw bytes.
void PrintTo(const TTamperCase& c, std::ostream* out) { *out << c.name; }

class SealTamper : public testing::TestWithParam<TTamperCase> {};

// The limits in numbers, for the paste case: columns 37 to 106 and rows 51 to 95 touch blocks 4 to
// 13 and 6 to 11, at most 60 blocks, of which 57 must be flagged. With the ring around them 96
// blocks are set aside, and of the other 928 at most 9 may be flagged.
TEST_P(SealTamper, FindsTheChangedBlocksAndOnlyThem) {
  const TBitmap tampered = GetParam().tamper(SealedPhoto());
  const TSealCheck c = CheckSeal(tampered, kKey);
  ASSERT_TRUE(c.Sealed);
  EXPECT_FALSE(c.Whole);
  EXPECT_FALSE(c.Cropped);
  const TFound f = Compare(SealedPhoto(), tampered, c);
  EXPECT_GT(f.changed, 0);
  EXPECT_GE(f.changedFlagged, 0.95);
  EXPECT_LE(f.untouchedFlagged, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SealTamper,
    testing::Values(TTamperCase{"paste",
                                [](const TBitmap& s) {
                                  TBitmap b = s;
                                  const TBitmap other = Photo(256, 256, 9);
                                  // Neither corner falls on a multiple of 8, so the blocks along
                                  // the border hold both old and new pixels.
                                  Fill(b, 37, 51, 70, 45, [&](int x, int y, std::uint8_t* p) {
                                    std::copy_n(other.ScanLine(y) + 3 * x, 3, p);
                                  });
                                  return b;
                                }},
                    TTamperCase{"erase",
                                [](const TBitmap& s) {
                                  // An object erased: each row of the area blended from
                                  // its left border to its right one, as inpainting does.
                                  TBitmap b = s;
                                  Fill(b, 120, 100, 41, 33, [&](int x, int y, std::uint8_t* p) {
                                    // Columns 119 and 161 lie just outside the area and stay as
                                    // they are; t runs from 1/42 at x = 120 to 41/42 at x = 160,
                                    // so the blend never quite equals either border.
                                    const double t = (x - 119) / 42.0;
                                    for (int k = 0; k < 3; ++k)
                                      p[k] = static_cast<std::uint8_t>(std::lround(
                                          (1 - t) * s.ScanLine(y)[3 * 119 + k] + t * s.ScanLine(y)[3 * 161 + k]));
                                  });
                                  return b;
                                }},
                    TTamperCase{"text",
                                [](const TBitmap& s) {
                                  // Strokes a pixel wide, as letters drawn over.
                                  TBitmap b = s;
                                  for (int letter = 0; letter < 8; ++letter) {
                                    const int x0 = 30 + 18 * letter, y0 = 200;
                                    // Each letter is a stem 14 pixels high and a bar 9 wide, the
                                    // bar one row lower from letter to letter. A block may thus
                                    // differ in only a few pixels and must still be flagged.
                                    Fill(b, x0, y0, 1, 14, [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 20; });
                                    Fill(b, x0, y0 + letter % 14, 9, 1,
                                         [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 20; });
                                  }
                                  return b;
                                }},
                    TTamperCase{"copy-move aligned",
                                [](const TBitmap& s) {
                                  TBitmap b = s;
                                  // The shift of 96 pixels is 12 whole blocks, so each copied
                                  // block arrives exactly as it was sealed, only in another place.
                                  // To flag it, the check has to notice the place as well as the
                                  // content. The source, 32 to 95 both ways, does not overlap the
                                  // target.
                                  Fill(b, 128, 128, 64, 64, [&](int x, int y, std::uint8_t* p) {
                                    std::copy_n(s.ScanLine(y - 96) + 3 * (x - 96), 3, p);
                                  });
                                  return b;
                                }},
                    TTamperCase{"copy-move",
                                [](const TBitmap& s) {
                                  TBitmap b = s;
                                  // Here the shift, 133 across and 130 up, is no multiple of 8, so
                                  // the copied pixels also fall off the block grid.
                                  Fill(b, 150, 20, 50, 60, [&](int x, int y, std::uint8_t* p) {
                                    std::copy_n(s.ScanLine(y + 130) + 3 * (x - 133), 3, p);
                                  });
                                  return b;
                                }},
                    TTamperCase{"collage",
                                [](const TBitmap& s) {
                                  // The right part from another picture sealed with the
                                  // same key, on the same grid.
                                  TBitmap b = s;
                                  const TBitmap other = Sealed(Photo(256, 256, 4));
                                  // Column 160 is a block border (20 x 8), so no block mixes the
                                  // two pictures. The 12 foreign block columns were sealed with
                                  // the right key and sit at their right places; what gives them
                                  // away has to be that they belong to another picture.
                                  Fill(b, 160, 0, 96, 256, [&](int x, int y, std::uint8_t* p) {
                                    std::copy_n(other.ScanLine(y) + 3 * x, 3, p);
                                  });
                                  return b;
                                }},
                    TTamperCase{"one bit",
                                [](const TBitmap& s) {
                                  TBitmap b = s;
                                  // Flips the lowest bit of one channel at pixel (201, 77), in
                                  // block (25, 9). With a single changed block the 0.95 limit
                                  // means that this very block must be flagged.
                                  b.ScanLine(77)[3 * 201 + 1] ^= 1;
                                  return b;
                                }}),
    [](const testing::TestParamInfo<TTamperCase>& info) {
      // GoogleTest takes only letters, digits and underscores in a test name, so "copy-move
      // aligned" becomes "copy_move_aligned". Names in the table must still differ after this.
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(Seal, SealedPictureIsWholeAndCloseToTheSource) {
  const TBitmap source = Photo(256, 256, 1);
  const TComparison cmp = Compare(source, SealedPhoto());
  // Both figures are optional, so the test stops here if one is absent rather than read an empty
  // value below.
  ASSERT_TRUE(cmp.Psnr && cmp.Ssim);
  EXPECT_GE(*cmp.Psnr, 40);
  EXPECT_GE(*cmp.Ssim, 0.98);
  const TSealCheck c = CheckSeal(SealedPhoto(), kKey);
  EXPECT_TRUE(c.Sealed);
  EXPECT_TRUE(c.Whole);
  EXPECT_FALSE(c.Cropped);
  EXPECT_EQ(c.ChangedBlocks, 0);
  EXPECT_EQ(c.BlockSize, kSealDefaultBlock);
  EXPECT_EQ(c.OriginalWidth, 256);
  EXPECT_EQ(c.KeptBlocks, 32 * 32);
  // With no block changed there is nothing to rebuild, and the restored picture must equal the
  // sealed one in each pixel.
  EXPECT_EQ(Compare(c.Restored, SealedPhoto()).PixelsDiffering, 0u);
}

TEST(Seal, SavedAgainLosslesslyIsWhole) {
  for (const TPictureFormatNames& f : PictureFormats()) {
    // Lossy formats change pixel values, which the seal would report as changes, and formats that
    // are only read cannot be encoded here.
    if (!f.written || !PictureFormatRow(f.format).lossless) continue;
    SCOPED_TRACE(f.name);
    const std::vector<std::uint8_t> file = EncodePicture(SealedPhoto(), f.format);
    TBitmap again;
    again.LoadFromMemory(file.data(), file.size());
    const TSealCheck c = CheckSeal(again, kKey);
    EXPECT_TRUE(c.Sealed);
    EXPECT_TRUE(c.Whole);
    EXPECT_EQ(c.ChangedBlocks, 0);
  }
}

TEST(Seal, OtherKeyOrNoSealFindsNothing) {
  EXPECT_FALSE(CheckSeal(SealedPhoto(), "another key").Sealed);
  EXPECT_FALSE(CheckSeal(Photo(256, 256, 1), kKey).Sealed);
  // A crop at (5, 9) starts off the block grid, so this puts the wrong key through the search for
  // a crop's place too.
  EXPECT_FALSE(CheckSeal(Crop(SealedPhoto(), 5, 9, 120, 100), "another key").Sealed);
  // A flat picture reads the same header word everywhere, at every block
  // size and phase: each placing is tried and refused.
  TBitmap flat;
  flat.Allocate(300, 200, TPixelFormat::pf24bit);
  for (int y = 0; y < 200; ++y) std::fill_n(flat.ScanLine(y), 900, std::uint8_t{0x5A});
  EXPECT_FALSE(CheckSeal(flat, kKey).Sealed);
}

struct TCropCase {
  int x, y, w, h;
};

class SealCrop : public testing::TestWithParam<TCropCase> {};

// A crop alone leaves Whole true: blocks cut away are missing, not changed. The expected offsets
// are the crop's corner in the sealed picture.
TEST_P(SealCrop, FindsWhereTheCropLay) {
  const TCropCase k = GetParam();
  const TSealCheck c = CheckSeal(Crop(SealedPhoto(), k.x, k.y, k.w, k.h), kKey);
  ASSERT_TRUE(c.Sealed);
  EXPECT_TRUE(c.Cropped);
  EXPECT_TRUE(c.Whole);
  EXPECT_EQ(c.OriginalWidth, 256);
  EXPECT_EQ(c.OriginalHeight, 256);
  EXPECT_EQ(c.OffsetX, k.x);
  EXPECT_EQ(c.OffsetY, k.y);
  EXPECT_GT(c.KeptBlocks, 0);
}

// In order: a crop that keeps the top left corner, so its offset is 0; one off the block grid; one
// on the grid, at 8 x 8 and 1 x 8; and a small one. The last spans columns 101 to 160 and rows 150
// to 199, which leaves just 7 x 6 whole blocks to place it by.
INSTANTIATE_TEST_SUITE_P(Crops, SealCrop,
                         testing::Values(TCropCase{0, 0, 200, 256}, TCropCase{13, 21, 150, 170},
                                         TCropCase{64, 8, 192, 248}, TCropCase{101, 150, 60, 50}));

TEST(Seal, CroppedAndChangedIsFound) {
  TBitmap b = Crop(SealedPhoto(), 19, 6, 180, 200);
  Fill(b, 40, 40, 30, 30, [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 128; });
  const TSealCheck c = CheckSeal(b, kKey);
  ASSERT_TRUE(c.Sealed);
  EXPECT_TRUE(c.Cropped);
  EXPECT_FALSE(c.Whole);
  const TFound f = Compare(SealedPhoto(), b, c, 19, 6);
  EXPECT_GE(f.changedFlagged, 0.95);
  EXPECT_LE(f.untouchedFlagged, 0.01);
  // The points are in the crop's coordinates. (50, 50) is (69, 56) in the sealed picture, inside
  // the filled area of columns 59 to 88 and rows 46 to 75; (150, 150) lies far from it.
  EXPECT_TRUE(c.PixelChanged(50, 50));
  EXPECT_FALSE(c.PixelChanged(150, 150));
}

// Share of the area replaced, one region or scattered blocks, and the PSNR
// the rebuilt blocks must reach against the sealed picture. At 10 % the
// fixed-length reference (about 160 bits an 8 x 8 block) reaches 33 to 35 dB
// on this picture's sharp-edged discs; the bound is what it holds.
struct TRestoreCase {
  double share;
  bool scattered;
  double psnr;
};

void PrintTo(const TRestoreCase& c, std::ostream* out) { *out << c.share << (c.scattered ? " scattered" : " region"); }

class SealRestore : public testing::TestWithParam<TRestoreCase> {};

// Overwrites a known set of blocks with another picture, then measures how well the check rebuilds
// them from what the rest still holds. The blocks are replaced whole and on the grid, so the
// expected numbers of changed and restored blocks are exact.
TEST_P(SealRestore, RebuildsEveryChangedBlock) {
  const TRestoreCase k = GetParam();
  const TBitmap& sealed = SealedPhoto();
  TBitmap b = sealed;
  const TBitmap other = Photo(256, 256, 7);
  const int n = kSealDefaultBlock, blocks = 256 / n;
  std::vector<bool> replaced(blocks * blocks, false);
  // Of 1024 blocks, 10 % is 102.4 and rounds to 102; 25 and 50 % give 256 and 512.
  const int count = static_cast<int>(std::lround(k.share * blocks * blocks));
  if (k.scattered) {
    std::vector<int> order(blocks * blocks);
    for (int i = 0; i < blocks * blocks; ++i) order[i] = i;
    // The fixed seed keeps the choice of blocks the same from run to run.
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (int i = 0; i < count; ++i) replaced[order[i]] = true;
  } else {
    // A region of whole rows of blocks from the middle, then a part row.
    const int first = (blocks * blocks - count) / 2;
    // Blocks are numbered row by row. For 102 blocks, first is (1024 - 102) / 2 = 461, which is
    // row 14, column 13, and the run ends in row 17, column 18. For 256 and 512 it covers whole
    // rows.
    for (int i = 0; i < count; ++i) replaced[first + i] = true;
  }
  for (int i = 0; i < blocks * blocks; ++i)
    if (replaced[i])
      Fill(b, i % blocks * n, i / blocks * n, n, n,
           [&](int x, int y, std::uint8_t* p) { std::copy_n(other.ScanLine(y) + 3 * x, 3, p); });
  const TSealCheck c = CheckSeal(b, kKey);
  ASSERT_TRUE(c.Sealed);
  // Stricter than the shares of the tamper test: one missed block or one false alarm changes the
  // count.
  EXPECT_EQ(c.ChangedBlocks, count);
  EXPECT_EQ(c.RestoredBlocks, count);
  EXPECT_EQ(c.UnrestoredBlocks, 0);
  double squared = 0;
  std::int64_t values = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const std::uint8_t* r = c.Restored.ScanLine(y) + 3 * x;
      const std::uint8_t* s = sealed.ScanLine(y) + 3 * x;
      if (replaced[(y / n) * blocks + x / n]) {
        for (int ch = 0; ch < 3; ++ch) squared += (r[ch] - s[ch]) * (r[ch] - s[ch]);
        values += 3;
      } else {
        // Blocks that were not replaced must come through the restoring byte for byte.
        ASSERT_EQ(std::memcmp(r, b.ScanLine(y) + 3 * x, 3), 0) << x << "," << y;
      }
    }
  // Only replaced blocks enter the mean, so the untouched ones cannot lift the figure. 33 dB
  // allows a mean squared error of about 32.6 (65025 / 10^3.3), 30 dB about 65.
  const double psnr = 10 * std::log10(255.0 * 255.0 * values / squared);
  RecordProperty("psnr", std::to_string(psnr));
  EXPECT_GE(psnr, k.psnr);
}

INSTANTIATE_TEST_SUITE_P(Shares, SealRestore,
                         testing::Values(TRestoreCase{0.10, false, 33}, TRestoreCase{0.10, true, 33},
                                         TRestoreCase{0.25, false, 33}, TRestoreCase{0.25, true, 33},
                                         TRestoreCase{0.50, false, 30}, TRestoreCase{0.50, true, 30}));

TEST(Seal, ReportSaysWhatCanBeRebuilt) {
  TBitmap b = Photo(256, 256, 1);
  const TSealReport r = SealPicture(b, kKey);
  EXPECT_EQ(r.BlockSize, 8);
  EXPECT_EQ(r.Blocks, 1024);
  // Half of the blocks is also the largest share SealRestore replaces on this same picture.
  EXPECT_GE(r.RestorableShare, 0.5);
  EXPECT_GE(r.FullQualityShare, 0.1);
  EXPECT_LE(r.FullQualityShare, r.RestorableShare);
}

// Sizes that are not a multiple of the block, down to 3 x 2 blocks; below it a
// seal is refused and a check finds none.
struct TSizeCase {
  int w, h, block;
};

class SealSize : public testing::TestWithParam<TSizeCase> {};

// CheckSeal is told only the key, so it has to find the block size from the picture itself. The
// second check runs on the same bitmap after one bit of its last pixel is flipped.
TEST_P(SealSize, SealsAndFindsAOneBitChange) {
  const TSizeCase k = GetParam();
  TBitmap b = Photo(k.w, k.h, 2);
  SealPicture(b, kKey, {k.block});
  TSealCheck c = CheckSeal(b, kKey);
  ASSERT_TRUE(c.Sealed);
  EXPECT_TRUE(c.Whole);
  EXPECT_EQ(c.BlockSize, k.block);
  b.ScanLine(k.h - 1)[3 * (k.w - 1)] ^= 2;  // the last pixel, in an edge block's overhang
  c = CheckSeal(b, kKey);
  ASSERT_TRUE(c.Sealed);
  EXPECT_FALSE(c.Whole);
  EXPECT_TRUE(c.PixelChanged(k.w - 1, k.h - 1));
}

// The cases 24 x 16 by 8 and 12 x 8 by 4 are exactly 3 x 2 blocks with nothing left over. 31 x 23
// by 8 is also 3 x 2 but leaves 7 pixels each way, and 129 x 63 by 16 leaves 1 and 15.
INSTANTIATE_TEST_SUITE_P(Sizes, SealSize,
                         testing::Values(TSizeCase{24, 16, 8}, TSizeCase{31, 23, 8}, TSizeCase{33, 47, 8},
                                         TSizeCase{12, 8, 4}, TSizeCase{61, 19, 4}, TSizeCase{100, 70, 32},
                                         TSizeCase{129, 63, 16}));

// The sizes fall short of 3 x 2 blocks, some by a single pixel: 23 is one less than 3 x 8, and 15
// one less than 2 x 8. The last two have room enough, but block sizes of 3 and 33, one beyond the
// 4 and 32 that SealSize uses.
TEST(Seal, RefusesWhatCannotBeSealed) {
  for (const TSizeCase k : {TSizeCase{1, 1, 8}, TSizeCase{7, 100, 8}, TSizeCase{23, 100, 8}, TSizeCase{100, 15, 8},
                            TSizeCase{100, 100, 3}, TSizeCase{100, 100, 33}}) {
    TBitmap b = Photo(k.w, k.h, 2);
    EXPECT_THROW(SealPicture(b, kKey, {k.block}), ESealRefusal);
    EXPECT_FALSE(CheckSeal(b, kKey).Sealed);
  }
  TBitmap empty;
  // A bitmap that was never allocated must give a plain "not sealed", not an exception.
  EXPECT_FALSE(CheckSeal(empty, kKey).Sealed);
}

// The order matters: the mark alters pixels, so it has to go in before the seal, which would
// otherwise report it as a change. The seal in turn must disturb the pixels so little that the
// mark still reads.
TEST(Seal, RobustMarkMadeBeforeStillReads) {
  TBitmap b = Photo(256, 256, 5);
  const TRobustPayload payload = TRobustPayload::FromText("Tessaly");
  RobustMark(b, payload, "robust key");
  SealPicture(b, kKey);
  EXPECT_TRUE(CheckSeal(b, kKey).Whole);
  const TRobustReading r = RobustRead(b, "robust key");
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.Payload, payload);
}

}  // namespace
