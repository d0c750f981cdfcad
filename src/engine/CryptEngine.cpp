#include "engine/CryptEngine.h"

#include <algorithm>
#include <cstring>

#include "engine/CarrierBits.h"
#include "engine/ListViews.h"
#include "engine/PixelValues.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

// Calls f(red, green, blue, pixel value) for every pixel of a 24-bit bitmap in
// raster order, one progress step a row. In a 24-bit row the canvas colour
// and the bytes are the same pixel.
template <class F>
void ForEachPixel(const TBitmap& bitmap, IBusyIndicator& busy, F&& f) {
  const int height = bitmap.Height(), width = bitmap.Width();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      f(r, g, b, static_cast<std::uint8_t>(GetPixelValue(r, g, b)));
    }
    busy.StepProgress();
  }
}

// A row of pixels into lists that show views of them, in step: as many lines
// as the first list can take, then its refusal.
void AddViewRow(TRecordList& first, TRecordList* second, std::int64_t width) {
  const std::int64_t take = std::min(width, TRecordList::kMaxLines - first.Items.Count());
  first.AddViewLines(take);
  if (second) second->AddViewLines(take);
  if (take < width) first.AddViewLines(1);  // "Unable to insert a line"
}

}  // namespace

void TCryptEngine::Encrypt() {
  if (auto refusal = EncryptRefusal()) throw ERefused(*refusal);
  GuardMemory([this] {
    ResetValueLists();
    if (!keepLists_) return EncryptCarriers();
    NewEmbeddedBitmap();
    CollectSourceValues();
    EmbedWatermark();
    BuildEmbeddedImage();
  });
}

void TCryptEngine::NewEmbeddedBitmap() {
  EmbeddedBitmap.reset();
  EmbeddedBitmap = std::make_unique<TBitmap>();
  EmbeddedBitmap->SetWidth(SourceBitmap->Width());
  EmbeddedBitmap->SetHeight(SourceBitmap->Height());
  EmbeddedBitmap->SetPixelFormat(SourceBitmap->PixelFormat());
  // The marked picture is the source's document: its profile and camera
  // data go with it.
  EmbeddedBitmap->ShareMetadata(*SourceBitmap);
}

void TCryptEngine::Decrypt() {
  if (auto refusal = DecryptRefusal()) throw ERefused(*refusal);
  GuardMemory([this] {
    ResetValueLists();
    if (!keepLists_) return DecryptCarriers();
    CollectDecryptValues();
    RetrieveWatermark();
    BuildWatermarkImage();
  });
}

bool TCryptEngine::CanShowView(const TRecordList& list) const {
  if (list.Items.Count() != 0 || list.Sorted() || listViews_ == ViewUse::kOff) return false;
  return listViews_ == ViewUse::kOn || (SourceBitmap && SourceBitmap->PixelCount() >= kViewPixels);
}

void TCryptEngine::ResetValueLists() {
  // Emptied first, so switching the sorting off has nothing to reorder.
  LB_RGB_Unsort.Clear();
  LB_RGB_sort.Clear();
  LB_RGB_New.Clear();
  LB_RGB_Unsort.SetSorted(false);
  LB_RGB_sort.SetSorted(false);
  LB_RGB_New.SetSorted(false);
  sortView_.reset();
  unsortView_.reset();
  embeddedView_.reset();
}

void TCryptEngine::CollectSourceValues() {
  busy_.ProcessMessages();
  busy_.SetStatus("Processing the information of Original Bitmap ....");
  const TBitmap& source = *SourceBitmap;  // held at 24 bits per pixel
  if (CanShowView(LB_RGB_Unsort) && CanShowView(LB_RGB_sort)) {
    // Both lists empty: the raster index of each line is its position + 1,
    // as the views give it.
    const auto pixels = std::make_shared<const TPixels>(SourceBitmap);
    LB_RGB_Unsort.ShowView(std::make_shared<TPixelLines>(pixels, TLineKind::kIndexFirst));
    LB_RGB_sort.ShowView(sortView_ = std::make_shared<TPixelLines>(pixels, TLineKind::kValueFirst));
    const int height = source.Height();
    for (int y = 0; y < height; ++y) {
      AddViewRow(LB_RGB_Unsort, &LB_RGB_sort, source.Width());
      busy_.StepProgress();
    }
  } else {
    CollectSourceCopies();
  }
  busy_.ProcessMessages();
  busy_.SetStatus("Sorting ....");
  LB_RGB_sort.SetSorted(true);
}

void TCryptEngine::CollectSourceCopies() {
  const TBitmap& source = *SourceBitmap;
  LB_RGB_Unsort.Items.SetCapacity(source.PixelCount());
  LB_RGB_sort.Items.SetCapacity(source.PixelCount());
  ForEachPixel(source, busy_, [this](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t value) {
    // The raster index is the receiving list's count plus one.
    LB_RGB_Unsort.AddIndexFirst({static_cast<std::uint32_t>(LB_RGB_Unsort.Items.Count() + 1), value, r, g, b});
    LB_RGB_sort.AddValueFirst({value, r, g, b, static_cast<std::uint32_t>(LB_RGB_sort.Items.Count() + 1)});
  });
}

void TCryptEngine::EmbedWatermark() {
  busy_.ProcessMessages();
  busy_.SetStatus("Embbeding....");
  const TBitmap& watermark = *WatermarkBitmap;
  ShowEmbeddedView();
  LB_RGB_New.Items.SetCapacity(LB_RGB_sort.Items.Count());
  EmbedByte(0, watermark.Height());
  EmbedByte(1, watermark.Width());
  // Every watermark pixel is carried as its grey level: for a grey picture
  // (an 8-bit one with the grey palette, say) that is its own byte.
  const std::vector<std::uint8_t> grey = GreyLevels(watermark);
  std::int64_t carrier = kHeaderCarriers;
  const int height = watermark.Height(), width = watermark.Width();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      EmbedByte(carrier, grey[static_cast<std::size_t>(carrier) - kHeaderCarriers]);
      ++carrier;
    }
    busy_.StepProgress();
  }
  // Every other pixel passes through with its own colour.
  const std::int64_t n = LB_RGB_sort.Items.Count();
  const bool fromView = PassThroughFromView(carrier, n);
  for (std::int64_t j = carrier; j < n; ++j) {
    if (fromView) {
      LB_RGB_New.AddViewLines(1);
    } else {
      const ValueFirstRecord r = LB_RGB_sort.ValueFirstAt(j);
      LB_RGB_New.AddIndexFirst({r.Index, r.Value, r.Red, r.Green, r.Blue});
    }
    busy_.StepProgress();
  }
  busy_.ProcessMessages();
  busy_.SetStatus("Sorting....");
  LB_RGB_New.SetSorted(true);
}

// LB_RGB_New as the ranked source pixels with the carriers' new colours, when
// it is empty and LB_RGB_sort shows the ranking.
void TCryptEngine::ShowEmbeddedView() {
  embeddedView_.reset();
  if (!CanShowView(LB_RGB_New) || !sortView_ || LB_RGB_sort.View() != sortView_.get() || !sortView_->Ranking()) return;
  embeddedView_ = std::make_shared<TEmbeddedLines>(sortView_->Pixels(), sortView_->Ranking());
  LB_RGB_New.ShowView(embeddedView_);
}

// The pass-through lines are the view's next ones: every line so far a
// carrier line of the view, and LB_RGB_sort the ranking the view follows.
bool TCryptEngine::PassThroughFromView(std::int64_t carrier, std::int64_t n) const {
  return embeddedView_ && LB_RGB_New.View() == embeddedView_.get() && !LB_RGB_New.Sorted() &&
         LB_RGB_New.Items.Count() == carrier && static_cast<std::int64_t>(embeddedView_->Carriers()) == carrier &&
         LB_RGB_sort.View() == sortView_.get() && static_cast<std::int64_t>(embeddedView_->Lines()) == n;
}

void TCryptEngine::AddCarrierLine(std::int64_t carrier, const ValueFirstRecord& line, std::uint8_t red,
                                  std::uint8_t green, std::uint8_t blue) {
  // The view learns the new colour first, so the line added is its next one.
  if (embeddedView_ && LB_RGB_New.View() == embeddedView_.get() && LB_RGB_New.Items.Count() == carrier)
    embeddedView_->AddCarrier(static_cast<std::size_t>(carrier), red, green, blue);
  LB_RGB_New.AddIndexFirst({line.Index, line.Value, red, green, blue});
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
  AddCarrierLine(carrier, line, static_cast<std::uint8_t>(newRed), static_cast<std::uint8_t>(newGreen),
                 static_cast<std::uint8_t>(newBlue));
}

void TCryptEngine::EmbedByte(std::int64_t carrier, int payload) {
  const ValueFirstRecord line = LB_RGB_sort.ValueFirstAt(carrier);
  const TCarrierColour c = CarrierColour(line.Red, line.Green, line.Blue, payload);
  AddCarrierLine(carrier, line, c.red, c.green, c.blue);
}

// LB_RGB_New shows the source in raster order with the carriers' colours, as
// many lines as the picture to build has pixels.
bool TCryptEngine::BuildEmbeddedFromView() const {
  if (!embeddedView_ || LB_RGB_New.View() != embeddedView_.get() || !embeddedView_->IsSorted()) return false;
  const TPixels& pixels = embeddedView_->Pixels();
  const TBitmap &source = *SourceBitmap, &embedded = *EmbeddedBitmap;
  return source.Width() == pixels.Width() && source.Height() == pixels.Height() && embedded.Width() == pixels.Width() &&
         embedded.Height() == pixels.Height() && embedded.PixelFormat() == TPixelFormat::pf24bit &&
         LB_RGB_New.Items.Count() == static_cast<std::int64_t>(pixels.Count());
}

void TCryptEngine::BuildEmbeddedImage() {
  busy_.ProcessMessages();
  busy_.SetStatus("Display new picture...");
  // A view may be reading this bitmap (the marked picture of a Decrypt).
  if (EmbeddedBitmap.use_count() > 1) EmbeddedBitmap = std::make_shared<TBitmap>(*EmbeddedBitmap);
  TBitmap& embedded = *EmbeddedBitmap;
  const bool fromView = BuildEmbeddedFromView();
  std::int64_t k = 0;
  const int height = SourceBitmap->Height();
  auto carrier = fromView ? embeddedView_->ByPosition().begin() : decltype(embeddedView_->ByPosition().begin()){};
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = embedded.ScanLine(y);
    const int width = SourceBitmap->Width();
    if (fromView) {
      // The row as the source has it, then the carriers in it.
      std::memcpy(row, embeddedView_->Pixels().Row(y), 3 * static_cast<std::size_t>(width));
      const auto end = static_cast<std::uint32_t>(k + width);
      for (; carrier != embeddedView_->ByPosition().end() && carrier->first < end; ++carrier) {
        std::uint8_t* p = row + 3 * (carrier->first - k);
        p[2] = static_cast<std::uint8_t>(carrier->second >> 16);
        p[1] = static_cast<std::uint8_t>(carrier->second >> 8);
        p[0] = static_cast<std::uint8_t>(carrier->second);
      }
      k += width;
    } else {
      for (int x = 0; x < width; ++x) {
        const IndexFirstRecord r = LB_RGB_New.IndexFirstAt(k);
        row[3 * x + 2] = r.Red;
        row[3 * x + 1] = r.Green;
        row[3 * x] = r.Blue;
        ++k;
      }
    }
    busy_.StepProgress();
  }
  busy_.ResultReady(embedded);
  busy_.SetStatus("Finished..");
}

void TCryptEngine::CollectValueFirst(const std::shared_ptr<const TBitmap>& bitmap, TRecordList& list,
                                     std::shared_ptr<TPixelLines>& view) {
  view.reset();
  if (CanShowView(list)) {
    view = std::make_shared<TPixelLines>(std::make_shared<const TPixels>(bitmap), TLineKind::kValueFirst);
    list.ShowView(view);
    const int height = bitmap->Height();
    for (int y = 0; y < height; ++y) {
      AddViewRow(list, nullptr, bitmap->Width());
      busy_.StepProgress();
    }
    return;
  }
  list.Items.SetCapacity(bitmap->PixelCount());
  ForEachPixel(*bitmap, busy_, [&list](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t value) {
    list.AddValueFirst({value, r, g, b, static_cast<std::uint32_t>(list.Items.Count() + 1)});
  });
}

void TCryptEngine::CollectDecryptValues() {
  busy_.ProcessMessages();
  busy_.SetStatus("Processing the information of Original Image ....");
  CollectValueFirst(SourceBitmap, LB_RGB_sort, sortView_);
  busy_.ProcessMessages();
  busy_.SetStatus("Sorting ....");
  LB_RGB_sort.SetSorted(true);
  busy_.ProcessMessages();
  busy_.SetStatus("Processing the information of Watermarking Image ....");
  // A marked picture of another depth is read through its 24-bit conversion.
  CollectValueFirst(Shared24Bit(EmbeddedBitmap), LB_RGB_Unsort, unsortView_);
}

// LB_RGB_sort shows the source's ranking and LB_RGB_Unsort the marked picture
// in raster order: the payload lines follow from the two.
bool TCryptEngine::RetrieveFromView(std::int64_t n) const {
  return CanShowView(LB_RGB_New) && sortView_ && LB_RGB_sort.View() == sortView_.get() && sortView_->Ranking() &&
         static_cast<std::int64_t>(sortView_->Lines()) == n && unsortView_ &&
         LB_RGB_Unsort.View() == unsortView_.get() && !unsortView_->IsSorted();
}

void TCryptEngine::RetrieveWatermark() {
  busy_.ProcessMessages();
  busy_.SetStatus("Retrieving....");
  const std::int64_t n = LB_RGB_sort.Items.Count();
  if (RetrieveFromView(n)) {
    const TRankOrder& ranking = *sortView_->Ranking();
    const std::int64_t marked = LB_RGB_Unsort.Items.Count();
    LB_RGB_New.ShowView(std::make_shared<TPayloadLines>(unsortView_->Pixels(), sortView_->Ranking()));
    for (std::int64_t i = 0; i < n; ++i) {
      const std::int64_t k = std::int64_t{ranking[static_cast<std::size_t>(i)]} + 1;
      if (k > marked) LB_RGB_Unsort.ValueFirstAt(k - 1);  // past the marked picture: out of bounds
      LB_RGB_New.AddViewLines(1);
      busy_.StepProgress();
    }
    return;
  }
  LB_RGB_New.Items.SetCapacity(n);
  // The ranking visits the marked pixels in scattered order: ask for each
  // line a few records ahead, so the reads overlap instead of queueing.
  constexpr std::int64_t kAhead = 16;
  for (std::int64_t i = 0; i < n; ++i) {
    if (i + kAhead < n) LB_RGB_Unsort.Prefetch(LB_RGB_sort.ValueFirstAt(i + kAhead).Index - 1);
    const std::int64_t k = LB_RGB_sort.ValueFirstAt(i).Index;
    const ValueFirstRecord marked = LB_RGB_Unsort.ValueFirstAt(k - 1);
    LB_RGB_New.AddPayload(static_cast<std::uint8_t>(PayloadOf(marked.Red, marked.Green, marked.Blue)));
    busy_.StepProgress();
  }
}

void TCryptEngine::BuildWatermarkImage() {
  BuildWatermarkFrom([this](std::int64_t k) { return LB_RGB_New.PayloadAt(k); });
}

void TCryptEngine::BuildWatermarkFrom(const std::function<int(std::int64_t)>& payloadAt) {
  busy_.ProcessMessages();
  busy_.SetStatus("Display new picture...");
  const int height = payloadAt(0);
  const int width = payloadAt(1);
  ExtractedBitmap.reset();
  ExtractedBitmap = std::make_unique<TBitmap>();
  ExtractedBitmap->SetWidth(width);
  ExtractedBitmap->SetHeight(height);
  ExtractedBitmap->SetPixelFormat(TPixelFormat::pf24bit);
  std::int64_t k = kHeaderCarriers;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = ExtractedBitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const auto grey = static_cast<std::uint8_t>(payloadAt(k++));
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey;
    }
    busy_.StepProgress();
  }
  busy_.ResultReady(*ExtractedBitmap);
  busy_.SetStatus("Finished..");
}

}  // namespace tessaly
