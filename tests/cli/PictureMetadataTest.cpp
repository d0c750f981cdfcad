// The colour profile, EXIF and XMP of a source carried to the marked picture
// and through convert, in every written format's own place; the recovered
// watermark carries none; damaged blocks are left out without harm.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../TestSupport.h"
#include "../pictures/PictureWriters.h"
#include "CliRun.h"
#include "pictures/Bitmap.h"
#include "pictures/PictureFile.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Taking int lets character literals, numbers over 127 and computed sizes stand in one braced
// list; each is cut to its low byte.
void Append(std::vector<std::uint8_t>& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}

// A v2 profile holding only its 'desc' tag.
std::vector<std::uint8_t> Profile(const std::string& description) {
  std::vector<std::uint8_t> icc(128, 0);
  const auto n = static_cast<int>(description.size() + 1);
  // After the 128 header bytes come the tag count and one 12-byte entry, which puts the tag's data
  // at 128 + 4 + 12 = 144. The size 12 + n goes into a single byte, so a description may have 242
  // characters at most.
  Append(icc, {0, 0, 0, 1, 'd', 'e', 's', 'c', 0, 0, 0, 144, 0, 0, 0, 12 + n});
  // Type, four reserved bytes and the text's length, its closing zero included: 21 for the 20
  // characters of "Tessaly test profile", and 177 bytes for that whole profile.
  Append(icc, {'d', 'e', 's', 'c', 0, 0, 0, 0, 0, 0, 0, n});
  icc.insert(icc.end(), description.begin(), description.end());
  icc.push_back(0);
  return icc;
}

// Big-endian EXIF: IFD0 with Make "Cam", the orientation and the EXIF
// directory, which holds DateTimeOriginal.
std::vector<std::uint8_t> CameraExif(int orientation) {
  std::vector<std::uint8_t> e;
  // The offsets in this block are worked out by hand, so adding or resizing an entry means
  // correcting them. The header takes 8 bytes and the entry count 2, so the three 12-byte entries
  // start at 10, 22 and 34.
  Append(e, {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 3});
  Append(e, {0x01, 0x0F, 0, 2, 0, 0, 0, 4, 'C', 'a', 'm', 0});
  Append(e, {0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0});
  // The entry ends at 46 and the four zero bytes after it say that no further directory follows,
  // so the EXIF directory starts at 50, the value given here.
  Append(e, {0x87, 0x69, 0, 4, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 0});
  // One entry, again closed by four zero bytes, ends at 68, where the date is put: 19 characters
  // and a zero make the count of 20.
  Append(e, {0, 1, 0x90, 0x03, 0, 2, 0, 0, 0, 20, 0, 0, 0, 68, 0, 0, 0, 0});
  const std::string date = "2020:01:02 03:04:05";
  e.insert(e.end(), date.begin(), date.end());
  e.push_back(0);
  return e;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Defined ahead of the sources below, whose functions read these two values when a test calls
// them.
const std::vector<std::uint8_t> kIcc = Profile("Tessaly test profile");
const std::vector<std::uint8_t> kXmp = Bytes("<x:xmpmeta xmlns:x='adobe:ns:meta/'>marked</x:xmpmeta>");

// What a loaded camera picture should hold. The orientation is 1 and not the file's 6, because
// loading turns the pixels upright; the block goes through KeptExif since that is the form in
// which EXIF is kept.
TPictureMetadata Camera() { return {kIcc, KeptExif(CameraExif(1).data(), CameraExif(1).size()), kXmp}; }

bool Contains(const std::vector<std::uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// A 6 x 4 source in each format read, with the pixels stored turned (the
// orientation 6) and what loading it should keep.
struct TSource {
  // Serves as the input file's extension and as part of the test's name.
  const char* name;
  // Plain function pointers, so the lambdas below cannot capture; they reach the profile and XMP
  // as globals.
  std::vector<std::uint8_t> (*make)();
  TPictureMetadata (*kept)();
};

const TSource kSources[] = {
    {"jpg",
     [] {
       TJpegOptions o;
       o.icc = kIcc;
       o.exif = CameraExif(6);
       o.xmp = kXmp;
       return WriteJpeg(PatternSamples(6, 4, 3), o);
     },
     Camera},
    {"webp",
     [] {
       // Chunk names are four characters long, hence the space that ends "XMP ".
       return WithWebpChunks(WriteWebp(PatternSamples(6, 4, 3)),
                             {{"ICCP", kIcc}, {"EXIF", CameraExif(6)}, {"XMP ", kXmp}});
     },
     Camera},
    {"tif",
     [] {
       TTiffOptions o;
       // Here the orientation is a tag of the TIFF itself and the options carry no EXIF block, so
       // the EXIF expected below is just what KeptExif makes of ExifWithOrientation(6).
       o.orientation = ORIENTATION_RIGHTTOP;
       o.icc = kIcc;
       o.xmp = kXmp;
       return WriteTiff(6, 4, PatternSamples(6, 4, 3).data, o);
     },
     [] {
       const std::vector<std::uint8_t> only = ExifWithOrientation(6);
       return TPictureMetadata{kIcc, KeptExif(only.data(), only.size()), kXmp};
     }},
    // BigTIFF: its directory's offsets and counts of 8 bytes.
    {"bigtif",
     [] {
       TTiffOptions o;
       o.orientation = ORIENTATION_RIGHTTOP;
       o.icc = kIcc;
       o.xmp = kXmp;
       o.bigTiff = true;
       return WriteTiff(6, 4, PatternSamples(6, 4, 3).data, o);
     },
     [] {
       const std::vector<std::uint8_t> only = ExifWithOrientation(6);
       return TPictureMetadata{kIcc, KeptExif(only.data(), only.size()), kXmp};
     }},
    {"png",
     [] {
       // Already upright at 4 x 6, the size that the turned 6 x 4 sources take on loading, so the
       // width check in the test holds for all of them.
       TBitmap b = RandomBitmap24(4, 6, 2);
       b.SetMetadata(Camera());
       return EncodePicture(b, TPictureFormat::Png);
     },
     Camera},
};

// Pairs a source with the extension of the output format.
class MetadataCarried : public ::testing::TestWithParam<std::tuple<TSource, const char*>> {};

TEST_P(MetadataCarried, ThroughEncryptAndConvert) {
  const auto& [source, out] = GetParam();
  TempDir dir;
  const std::string in = dir.File(std::string("in.") + source.name);
  WriteFile(in, source.make());
  // Four watermark pixels, small enough for the 24 pixels of the source.
  MakeGrey8(2, 2, [](int x, int y) { return 9 * x + y; }).SaveToFile(dir.File("mark.bmp"));
  const std::string marked = dir.File(std::string("marked.") + out), converted = dir.File(std::string("conv.") + out);
  // Encrypt rewrites pixels and convert does not, so the two are run on the same source and held
  // to the same metadata.
  ASSERT_EQ(Cli({"encrypt", in, dir.File("mark.bmp"), "-o", marked}).status, 0);
  ASSERT_EQ(Cli({"convert", in, "-o", converted}).status, 0);
  for (const std::string& file : {marked, converted}) {
    TBitmap b;
    b.LoadFromFile(file);
    EXPECT_EQ(b.Width(), 4) << file;  // written upright
    EXPECT_EQ(b.Metadata().icc, source.kept().icc) << file;
    EXPECT_EQ(b.Metadata().exif, source.kept().exif) << file;
    EXPECT_EQ(b.Metadata().xmp, source.kept().xmp) << file;
    // The pixels have been turned, so a 6 left in the file would make a viewer turn them a second
    // time.
    EXPECT_EQ(DescribePictureFile(file).orientation, 1) << file;
  }
  TBitmap watermark;
  // Both inputs hold metadata here, so an empty result shows that decrypt does not pass it on.
  ASSERT_EQ(Cli({"decrypt", in, marked, "-o", dir.File(std::string("wm.") + out)}).status, 0);
  watermark.LoadFromFile(dir.File(std::string("wm.") + out));
  EXPECT_TRUE(watermark.Metadata().Empty());
}

// Five sources by three outputs give 15 tests. BMP is not among the outputs because it has no
// place for the blocks; it has a test of its own below.
INSTANTIATE_TEST_SUITE_P(Pairs, MetadataCarried,
                         ::testing::Combine(::testing::ValuesIn(kSources), ::testing::Values("png", "tif", "webp")),
                         [](const auto& info) {
                           // gtest takes only letters, digits and underscores here, as in
                           // jpg_to_png.
                           return std::string(std::get<0>(info.param).name) + "_to_" + std::get<1>(info.param);
                         });

// libtiff itself finds the profile, the camera's make and the EXIF
// directory in a TIFF we wrote.
TEST(PictureMetadata, TiffWrittenIsReadByLibtiff) {
  TempDir dir;
  TBitmap b = RandomBitmap24(5, 3, 4);
  b.SetMetadata(Camera());
  b.SaveToFile(dir.File("m.tif"));
  TIFF* t = TIFFOpen(dir.File("m.tif").c_str(), "r");
  ASSERT_NE(t, nullptr);
  std::uint32_t n = 0;
  void* icc = nullptr;
  char* make = nullptr;
  toff_t exif = 0;
  // libtiff hands out pointers into its own memory, so the profile and the make are checked before
  // the EXIF directory is read in place of the current one, and the date before the file is
  // closed.
  ASSERT_EQ(TIFFGetField(t, TIFFTAG_ICCPROFILE, &n, &icc), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(icc), static_cast<std::uint8_t*>(icc) + n), kIcc);
  ASSERT_EQ(TIFFGetField(t, TIFFTAG_MAKE, &make), 1);
  EXPECT_STREQ(make, "Cam");
  ASSERT_EQ(TIFFGetField(t, TIFFTAG_EXIFIFD, &exif), 1);
  // Makes the EXIF directory the current one; only then can DateTimeOriginal be asked for.
  ASSERT_EQ(TIFFReadEXIFDirectory(t, exif), 1);
  char* date = nullptr;
  ASSERT_EQ(TIFFGetField(t, EXIFTAG_DATETIMEORIGINAL, &date), 1);
  EXPECT_STREQ(date, "2020:01:02 03:04:05");
  TIFFClose(t);
}

TEST(PictureMetadata, BmpLeavesThemOutWithANote) {
  TempDir dir;
  TBitmap b = RandomBitmap24(5, 3, 4);
  b.SetMetadata(Camera());
  // PNG keeps the blocks, so the convert below starts from a file that really has something to
  // lose.
  b.SaveToFile(dir.File("s.png"));
  const CliRun r = Cli({"convert", dir.File("s.png"), "-o", dir.File("s.bmp")});
  // Losing the metadata is worth a note on the error stream but is no failure.
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("note: BMP has no place for the colour profile and metadata"), std::string::npos) << r.err;
  TBitmap back;
  back.LoadFromFile(dir.File("s.bmp"));
  EXPECT_TRUE(back.Metadata().Empty());
  // The BMP made above has no metadata left, so converting it again must stay silent.
  EXPECT_EQ(Cli({"convert", dir.File("s.bmp"), "-o", dir.File("t.bmp")}).err, "");
}

TEST(PictureMetadata, InfoListsThem) {
  TempDir dir;
  TBitmap b = RandomBitmap24(5, 3, 4);
  b.SetMetadata(Camera());
  b.SaveToFile(dir.File("s.webp"));
  // The sizes are computed rather than written out; the EXIF one is that of the rewritten block,
  // not of the camera's original.
  const std::string exif = std::to_string(Camera().exif.size()), icc = std::to_string(kIcc.size()),
                    xmp = std::to_string(kXmp.size());
  const CliRun text = Cli({"info", dir.File("s.webp")});
  EXPECT_NE(text.out.find("Tessaly test profile, " + icc + " bytes"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(exif + " bytes"), std::string::npos) << text.out;
  const CliRun json = Cli({"info", dir.File("s.webp"), "--json"});
  EXPECT_NE(json.out.find("\"iccProfile\": {\"description\": \"Tessaly test profile\", \"bytes\": " + icc + "}"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"exif\": " + exif), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"xmp\": " + xmp), std::string::npos) << json.out;
  const CliRun none = Cli({"info", DataPath("bmpsuite/good/pal8.bmp"), "--json"});
  // Without a profile the key stays in the JSON, as null.
  EXPECT_NE(none.out.find("\"iccProfile\": null"), std::string::npos) << none.out;
}

TEST(PictureMetadata, KeptExifHoldsTheTagsUpright) {
  // The make comes from the first directory and the date from the EXIF directory it points to, so
  // finding both shows that the two were kept.
  const std::vector<std::uint8_t> kept = Camera().exif;
  EXPECT_TRUE(Contains(kept, "Cam"));
  EXPECT_TRUE(Contains(kept, "2020:01:02 03:04:05"));
  TBitmap b = RandomBitmap24(3, 2, 1);
  b.SetMetadata(Camera());
  const std::vector<std::uint8_t> png = EncodePicture(b, TPictureFormat::Png);
  EXPECT_EQ(DescribePicture(png.data(), png.size()).orientation, 1);
}

// Each damaged block: cut short, an offset past its end, a count of
// billions, garbage. None may crash; what cannot be read is left out.
TEST(PictureMetadata, DamagedBlocksAreLeftOut) {
  std::vector<std::vector<std::uint8_t>> exifs;
  const std::vector<std::uint8_t> good = CameraExif(3);
  // All 88 proper prefixes, from the empty one to the block that lacks only its last byte, so the
  // cut falls inside each header, entry and value in turn.
  for (std::size_t n = 0; n < good.size(); ++n) exifs.emplace_back(good.begin(), good.begin() + n);
  std::vector<std::uint8_t> farOffset = good;
  // Byte 43 is the second of the offset's four, so 50 becomes 0xF00032, over 15 million in a block
  // of 88 bytes.
  farOffset[43] = 0xF0;  // the EXIF directory's offset
  exifs.push_back(farOffset);
  std::vector<std::uint8_t> hugeCount = good;
  // The count fills bytes 14 to 17 and becomes 0xFFFF0004. A value of more than four bytes is
  // stored elsewhere, so the letters "Cam" now stand where an offset is read, and the make has to
  // be dropped.
  hugeCount[14] = hugeCount[15] = 0xFF;  // Make's count
  exifs.push_back(hugeCount);
  exifs.push_back(Bytes("MM\0*garbage garbage garbage"));
  for (const auto& e : exifs) {
    const std::vector<std::uint8_t> kept = KeptExif(e.data(), e.size());
    EXPECT_FALSE(Contains(kept, "MM")) << e.size();  // rewritten little-endian, or nothing
  }
  EXPECT_FALSE(Contains(KeptExif(hugeCount.data(), hugeCount.size()), "Cam"));
  // Even the loss of the closing zero alone gives no description, as the tag's 33 bytes from 144
  // then run past the end.
  for (std::size_t n = 0; n < kIcc.size(); ++n) EXPECT_EQ(IccDescription({kIcc.begin(), kIcc.begin() + n}), "") << n;
  std::vector<std::uint8_t> longText = kIcc;
  // With 21 bytes of text at the end, the low byte of the count is 22 from the end; it now claims
  // 127. The tag entry itself is still right, so the text must be read as far as it goes.
  longText[longText.size() - 22] = 0x7F;  // the text's count
  EXPECT_EQ(IccDescription(longText), "Tessaly test profile");
}

// A JPEG whose profile chunk is damaged loads, without the profile.
TEST(PictureMetadata, JpegWithDamagedProfileLoads) {
  TJpegOptions o;
  o.icc = kIcc;
  std::vector<std::uint8_t> file = WriteJpeg(PatternSamples(6, 4, 3), o);
  const std::string tag = "ICC_PROFILE";
  auto at = std::search(file.begin(), file.end(), tag.begin(), tag.end());
  ASSERT_NE(at, file.end());
  // The name takes 11 bytes and its closing zero one more, so index 12 is the chunk's number,
  // followed by the number of chunks.
  at[12] = 7;  // chunk 7 of 1
  TBitmap b;
  b.LoadFromMemory(file.data(), file.size());
  // The picture must load at its full width: a bad profile costs the profile and not the pixels.
  EXPECT_EQ(b.Width(), 6);
  EXPECT_TRUE(b.Metadata().icc.empty());
}

}  // namespace
