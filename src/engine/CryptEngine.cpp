#include "engine/CryptEngine.h"

#include "engine/Utility.h"
#include "records/LargeAllocator.h"

namespace tessaly {

namespace {

// A 24-bit bitmap to read rows from: the bitmap itself, or its conversion.
class Rgb24View {
 public:
  explicit Rgb24View(const TBitmap& b) : bitmap_(&b) {
    if (b.PixelFormat() != TPixelFormat::pf24bit) {
      converted_ = std::make_unique<TBitmap>(b);
      converted_->SetPixelFormat(TPixelFormat::pf24bit);
      bitmap_ = converted_.get();
    }
  }
  const TBitmap& operator*() const { return *bitmap_; }

 private:
  const TBitmap* bitmap_;
  std::unique_ptr<TBitmap> converted_;
};

// What EmbedBits makes of each channel value and payload, for every byte:
// the digit strings are worked out once here instead of once per carrier.
struct EmbedTables {
  std::uint8_t red[256][4];    // by red value, then payload digits 1-2
  std::uint8_t low3[256][8];   // by green or blue value, then three payload digits
  std::uint8_t groups[256];    // payload digits 1-2, 3-5 and 6-8 as 2 + 3 + 3 bits

  EmbedTables() {
    const auto digits = [](int value, int count) {
      std::string d;
      for (int i = count - 1; i >= 0; --i) d += ((value >> i) & 1) ? '1' : '0';
      return d;
    };
    for (int v = 0; v < 256; ++v) {
      const std::string own = IntToBinStr(v);
      for (int p = 0; p < 4; ++p) red[v][p] = static_cast<std::uint8_t>(BinStrToInt(own.substr(0, 6) + digits(p, 2)));
      for (int p = 0; p < 8; ++p) low3[v][p] = static_cast<std::uint8_t>(BinStrToInt(own.substr(0, 5) + digits(p, 3)));
      std::string payload = IntToBinStr(v);
      payload.resize(8, '0');
      groups[v] = static_cast<std::uint8_t>((BinStrToInt(payload.substr(0, 2)) << 6) |
                                            (BinStrToInt(payload.substr(2, 3)) << 3) | BinStrToInt(payload.substr(5, 3)));
    }
  }
};

const EmbedTables& Tables() {
  static const EmbedTables tables;
  return tables;
}

// Memory that the lists freed during a run is kept for the next list of the
// same size within the run; at its end, success or not, it goes back.
struct ReleaseKeptMemory {
  ~ReleaseKeptMemory() { large_memory::ReleaseKept(); }
};

std::uint64_t PixelCount(const TBitmap& b) { return static_cast<std::uint64_t>(b.Width()) * b.Height(); }

}  // namespace

std::optional<std::string> TCryptEngine::EncryptRefusal() const {
  if (!SourceBitmap) return "Load a source image before you encrypt.";
  if (!WatermarkBitmap) return "Load a watermarking image before you encrypt.";
  const int w = WatermarkBitmap->Width(), h = WatermarkBitmap->Height();
  if (w > kMaxWatermarkSide || h > kMaxWatermarkSide)
    return "The watermarking image is " + std::to_string(w) + " \u00d7 " + std::to_string(h) +
           " pixels; a watermark can be at most " + std::to_string(kMaxWatermarkSide) + " \u00d7 " +
           std::to_string(kMaxWatermarkSide) + " pixels.";
  return std::nullopt;
}

std::optional<std::string> TCryptEngine::DecryptRefusal() const {
  if (!SourceBitmap) return "Load a source image before you decrypt.";
  if (!EmbeddedBitmap) return "Load an embbed image before you decrypt.";
  return std::nullopt;
}

void TCryptEngine::Encrypt() {
  if (auto refusal = EncryptRefusal()) throw ERefused(*refusal);
  const ReleaseKeptMemory release;
  ResetValueLists();
  EmbeddedBitmap.reset();
  EmbeddedBitmap = std::make_unique<TBitmap>();
  EmbeddedBitmap->SetWidth(SourceBitmap->Width());
  EmbeddedBitmap->SetHeight(SourceBitmap->Height());
  EmbeddedBitmap->SetPixelFormat(SourceBitmap->PixelFormat());
  CollectSourceValues();
  EmbedWatermark();
  BuildEmbeddedImage();
}

void TCryptEngine::Decrypt() {
  if (auto refusal = DecryptRefusal()) throw ERefused(*refusal);
  const ReleaseKeptMemory release;
  ResetValueLists();
  CollectDecryptValues();
  RetrieveWatermark();
  BuildWatermarkImage();
}

void TCryptEngine::ResetValueLists() {
  // Emptied first, so switching the sorting off has nothing to reorder.
  LB_RGB_Unsort.Clear();
  LB_RGB_sort.Clear();
  LB_RGB_New.Clear();
  LB_RGB_Unsort.SetSorted(false);
  LB_RGB_sort.SetSorted(false);
  LB_RGB_New.SetSorted(false);
}

void TCryptEngine::CollectSourceValues() {
  busy_.ProcessMessages();
  busy_.SetStatus("Processing the information of Original Bitmap ....");
  const Rgb24View view(*SourceBitmap);
  const TBitmap& source = *view;
  LB_RGB_Unsort.Items.SetCapacity(static_cast<std::int64_t>(PixelCount(source)));
  LB_RGB_sort.Items.SetCapacity(static_cast<std::int64_t>(PixelCount(source)));
  const int height = source.Height();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = source.ScanLine(y);
    const int width = source.Width();
    for (int x = 0; x < width; ++x) {
      // In a 24-bit row the canvas colour and the bytes are the same pixel.
      const std::uint8_t b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      const auto value = static_cast<std::uint8_t>(GetPixelValue(r, g, b));
      // The raster index is the receiving list's count plus one.
      LB_RGB_Unsort.AddIndexFirst({static_cast<std::uint32_t>(LB_RGB_Unsort.Items.Count() + 1), value, r, g, b});
      LB_RGB_sort.AddValueFirst({value, r, g, b, static_cast<std::uint32_t>(LB_RGB_sort.Items.Count() + 1)});
    }
    busy_.StepProgress();
  }
  busy_.ProcessMessages();
  busy_.SetStatus("Sorting ....");
  LB_RGB_sort.SetSorted(true);
}

int TCryptEngine::WatermarkByte(const std::uint8_t* row, int x) const {
  // Rows of 1 and 4 bits per pixel hold fewer than Width bytes: their
  // payload is the palette index of each pixel. Other rows give byte x.
  switch (WatermarkBitmap->PixelFormat()) {
    case TPixelFormat::pf1bit: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case TPixelFormat::pf4bit: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default: return row[x];
  }
}

void TCryptEngine::EmbedWatermark() {
  busy_.ProcessMessages();
  busy_.SetStatus("Embbeding....");
  const TBitmap& watermark = *WatermarkBitmap;
  LB_RGB_New.Items.SetCapacity(LB_RGB_sort.Items.Count());
  EmbedByte(0, watermark.Height());
  EmbedByte(1, watermark.Width());
  std::int64_t carrier = 2;
  const int height = watermark.Height();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = watermark.ScanLine(y);
    const int width = watermark.Width();
    for (int x = 0; x < width; ++x) {
      EmbedByte(carrier, WatermarkByte(row, x));
      ++carrier;
    }
    busy_.StepProgress();
  }
  // Every other pixel passes through with its own colour.
  const std::int64_t n = LB_RGB_sort.Items.Count();
  for (std::int64_t j = carrier; j < n; ++j) {
    const ValueFirstRecord r = LB_RGB_sort.ValueFirstAt(j);
    LB_RGB_New.AddIndexFirst({r.Index, r.Value, r.Red, r.Green, r.Blue});
    busy_.StepProgress();
  }
  busy_.ProcessMessages();
  busy_.SetStatus("Sorting....");
  LB_RGB_New.SetSorted(true);
  // No list of this size follows: what the sort freed goes back now.
  large_memory::ReleaseKept();
}

void TCryptEngine::EmbedBits(std::int64_t carrier, const std::string& payloadDigits) {
  const ValueFirstRecord line = LB_RGB_sort.ValueFirstAt(carrier);
  const std::string p = payloadDigits + std::string(payloadDigits.size() < 8 ? 8 - payloadDigits.size() : 0, '0');
  const std::string red = IntToBinStr(line.Red), green = IntToBinStr(line.Green), blue = IntToBinStr(line.Blue);
  // Red keeps its top six digits and takes payload digits 1-2; green and blue
  // keep five and take digits 3-5 and 6-8.
  const std::int32_t newRed = BinStrToInt(red.substr(0, 6) + p.substr(0, 2));
  const std::int32_t newGreen = BinStrToInt(green.substr(0, 5) + p.substr(2, 3));
  const std::int32_t newBlue = BinStrToInt(blue.substr(0, 5) + p.substr(5, 3));
  LB_RGB_New.AddIndexFirst({line.Index, line.Value, static_cast<std::uint8_t>(newRed),
                            static_cast<std::uint8_t>(newGreen), static_cast<std::uint8_t>(newBlue)});
}

void TCryptEngine::EmbedByte(std::int64_t carrier, int payload) {
  const ValueFirstRecord line = LB_RGB_sort.ValueFirstAt(carrier);
  const EmbedTables& t = Tables();
  const int g = t.groups[payload & 0xFF];
  LB_RGB_New.AddIndexFirst({line.Index, line.Value, t.red[line.Red][g >> 6], t.low3[line.Green][(g >> 3) & 7],
                            t.low3[line.Blue][g & 7]});
}

void TCryptEngine::BuildEmbeddedImage() {
  busy_.ProcessMessages();
  busy_.SetStatus("Display new picture...");
  TBitmap& embedded = *EmbeddedBitmap;
  std::int64_t k = 0;
  const int height = SourceBitmap->Height();
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = embedded.ScanLine(y);
    const int width = SourceBitmap->Width();
    for (int x = 0; x < width; ++x) {
      const IndexFirstRecord r = LB_RGB_New.IndexFirstAt(k);
      row[3 * x + 2] = r.Red;
      row[3 * x + 1] = r.Green;
      row[3 * x] = r.Blue;
      ++k;
    }
    busy_.StepProgress();
  }
  busy_.ShowResultImage(embedded);
  busy_.SetStatus("Finished..");
}

void TCryptEngine::CollectValueFirst(const TBitmap& bitmap, TRecordList& list) {
  list.Items.SetCapacity(static_cast<std::int64_t>(PixelCount(bitmap)));
  const int height = bitmap.Height();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    const int width = bitmap.Width();
    for (int x = 0; x < width; ++x) {
      const std::uint8_t b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      list.AddValueFirst({static_cast<std::uint8_t>(GetPixelValue(r, g, b)), r, g, b,
                          static_cast<std::uint32_t>(list.Items.Count() + 1)});
    }
    busy_.StepProgress();
  }
}

void TCryptEngine::CollectDecryptValues() {
  busy_.ProcessMessages();
  busy_.SetStatus("Processing the information of Original Image ....");
  CollectValueFirst(*Rgb24View(*SourceBitmap), LB_RGB_sort);
  busy_.ProcessMessages();
  busy_.SetStatus("Sorting ....");
  LB_RGB_sort.SetSorted(true);
  busy_.ProcessMessages();
  busy_.SetStatus("Processing the information of Watermarking Image ....");
  // A marked picture of another depth is read through its 24-bit conversion.
  CollectValueFirst(*Rgb24View(*EmbeddedBitmap), LB_RGB_Unsort);
}

void TCryptEngine::RetrieveWatermark() {
  busy_.ProcessMessages();
  busy_.SetStatus("Retrieving....");
  const std::int64_t n = LB_RGB_sort.Items.Count();
  LB_RGB_New.Items.SetCapacity(n);
  // The ranking visits the marked pixels in scattered order: ask for each
  // line a few records ahead, so the reads overlap instead of queueing.
  constexpr std::int64_t kAhead = 16;
  for (std::int64_t i = 0; i < n; ++i) {
    if (i + kAhead < n) LB_RGB_Unsort.Prefetch(LB_RGB_sort.ValueFirstAt(i + kAhead).Index - 1);
    const std::int64_t k = LB_RGB_sort.ValueFirstAt(i).Index;
    const ValueFirstRecord marked = LB_RGB_Unsort.ValueFirstAt(k - 1);
    // The last two binary digits of red, then the last three of green and of
    // blue, most significant first.
    const int payload = ((marked.Red & 3) << 6) | ((marked.Green & 7) << 3) | (marked.Blue & 7);
    LB_RGB_New.AddPayload(static_cast<std::uint8_t>(payload));
    busy_.StepProgress();
  }
}

void TCryptEngine::BuildWatermarkImage() {
  busy_.ProcessMessages();
  busy_.SetStatus("Display new picture...");
  const int height = LB_RGB_New.PayloadAt(0);
  const int width = LB_RGB_New.PayloadAt(1);
  ExtractedBitmap.reset();
  ExtractedBitmap = std::make_unique<TBitmap>();
  ExtractedBitmap->SetWidth(width);
  ExtractedBitmap->SetHeight(height);
  ExtractedBitmap->SetPixelFormat(TPixelFormat::pf24bit);
  std::int64_t k = 2;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = ExtractedBitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const auto grey = static_cast<std::uint8_t>(LB_RGB_New.PayloadAt(k++));
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey;
    }
    busy_.StepProgress();
  }
  busy_.ShowResultImage(*ExtractedBitmap);
  busy_.HideProgress();
  busy_.SetStatus("Finished..");
}

}  // namespace tessaly
