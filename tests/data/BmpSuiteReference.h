// Reference decodes of the BMP Suite's good images, made with an independent
// decoder by tests/data/make_reference.py: width, height and the FNV-1a 64 hash
// of the RGB bytes, top row first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/Bitmap.h"

namespace tessaly::test {

// A hash takes the place of the decoded pixels, so a mismatch tells that a decode differs but not
// where.
struct SuiteReference {
  const char* file;
  int width, height;
  std::uint64_t rgbHash;
};

// Files that store the same picture in different ways share a hash: pal8, its run-length, top-down
// and later-header forms all have one, and so do rgb24 and rgb32. pal8nonsquare is listed with 32
// rows, so its pixels are expected as stored, without stretching.
inline const SuiteReference kGoodImages[] = {
    {"pal1.bmp", 127, 64, 0x93CB10C47D28DB4Dull},
    {"pal1bg.bmp", 127, 64, 0xB7B540345A58DD65ull},
    {"pal1wb.bmp", 127, 64, 0x93CB10C47D28DB4Dull},
    {"pal4.bmp", 127, 64, 0x7442826AD2154B09ull},
    {"pal4gs.bmp", 127, 64, 0x84584472FEC80434ull},
    {"pal4rle.bmp", 127, 64, 0x7442826AD2154B09ull},
    {"pal8-0.bmp", 127, 64, 0x4598E7515A0F7954ull},
    {"pal8.bmp", 127, 64, 0x4598E7515A0F7954ull},
    {"pal8gs.bmp", 127, 64, 0x13C463AF6D9A108Full},
    {"pal8nonsquare.bmp", 127, 32, 0xB937EA06DB3C196Cull},
    {"pal8os2.bmp", 127, 64, 0x4598E7515A0F7954ull},
    {"pal8rle.bmp", 127, 64, 0x4598E7515A0F7954ull},
    {"pal8topdown.bmp", 127, 64, 0x4598E7515A0F7954ull},
    {"pal8v4.bmp", 127, 64, 0x4598E7515A0F7954ull},
    {"pal8v5.bmp", 127, 64, 0x4598E7515A0F7954ull},
    {"pal8w124.bmp", 124, 61, 0xB48C84D29E14AD3Dull},
    {"pal8w125.bmp", 125, 62, 0xDC7BE9A5FC79AB93ull},
    {"pal8w126.bmp", 126, 63, 0x06C840BAB970062Dull},
    {"rgb16-565.bmp", 127, 64, 0x51D0A8852D09C342ull},
    {"rgb16-565pal.bmp", 127, 64, 0x51D0A8852D09C342ull},
    {"rgb16.bmp", 127, 64, 0x77B89128C335923Cull},
    {"rgb16bfdef.bmp", 127, 64, 0x77B89128C335923Cull},
    {"rgb24.bmp", 127, 64, 0x7CD8F819AE69B2AFull},
    {"rgb24pal.bmp", 127, 64, 0x7CD8F819AE69B2AFull},
    {"rgb32.bmp", 127, 64, 0x7CD8F819AE69B2AFull},
    {"rgb32bf.bmp", 127, 64, 0x7CD8F819AE69B2AFull},
    {"rgb32bfdef.bmp", 127, 64, 0x7CD8F819AE69B2AFull},
};

// The same hash over a 24-bit bitmap.
inline std::uint64_t RgbHash(const TBitmap& b) {
  // The FNV-1a start value, which is also the result for an empty bitmap.
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (int y = 0; y < b.Height(); ++y) {
    const std::uint8_t* row = b.ScanLine(y);
    // Reads each stored blue, green, red triple backwards to hash it as red, green, blue. Only
    // Width() pixels of a row are read, so its padding bytes stay out. The exclusive or must come
    // before the multiplication, and the product wraps at 64 bits as the hash requires.
    for (int x = 0; x < b.Width(); ++x)
      for (int c : {2, 1, 0}) h = (h ^ row[3 * x + c]) * 0x100000001B3ull;
  }
  return h;
}

// Gives bare file names without the folder. A missing folder throws from the iterator.
inline std::vector<std::string> SuiteFiles(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(std::string(TESSALY_TEST_DATA) + "/bmpsuite/" + folder))
    out.push_back(e.path().filename().string());
  // The iterator gives no fixed order, so sorting makes the list the same on every system.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tessaly::test
