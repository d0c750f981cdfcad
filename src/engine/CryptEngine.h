// The Encrypt and Decrypt sequences: hide a watermark in the low bits of the
// darkest source pixels, and get it back, keeping every intermediate record
// in the three record lists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/BusyIndicator.h"
#include "engine/CarrierBits.h"
#include "pictures/Bitmap.h"
#include "platform/Error.h"
#include "records/RecordList.h"

namespace tessaly {

// The largest watermark side the one-byte header can carry.
inline constexpr int kMaxWatermarkSide = 255;

// Said once when a watermark that is not grey is loaded.
inline constexpr const char* kNotGreyNote =
    "The watermarking image is not grey: each of its pixels is carried as its grey level.";

class TPixelLines;
class TEmbeddedLines;

// The pictures the engine works on.
enum class TPictureKind { Source, Watermark, Embedded, Extracted };

class TCryptEngine {
 public:
  TCryptEngine(TRecordList& unsort, TRecordList& sort, TRecordList& newPicture, IBusyIndicator& busy)
      : LB_RGB_Unsort(unsort), LB_RGB_sort(sort), LB_RGB_New(newPicture), busy_(busy) {}

  // The pictures in, each replacing the one of its kind. The source is held
  // at 24 bits per pixel; the watermark and the marked picture as given (the
  // engine reads them through a 24-bit copy where it needs one). An empty
  // bitmap stands for a load that failed. Memory running out is the error
  // "Out of memory", the old picture kept.
  void SetSource(TBitmap bitmap);
  void SetWatermark(TBitmap bitmap);
  void SetEmbedded(TBitmap bitmap);
  // The picture of a kind, or null before the first one.
  const TBitmap* Picture(TPictureKind kind) const;
  // The same picture, shared: the engine never changes a picture it has
  // handed out, it replaces it, so a holder keeps what it was given.
  std::shared_ptr<const TBitmap> SharedPicture(TPictureKind kind) const;
  const TBitmap* Source() const { return SourceBitmap.get(); }
  const TBitmap* Watermark() const { return WatermarkBitmap.get(); }
  const TBitmap* Embedded() const { return EmbeddedBitmap.get(); }
  const TBitmap* Extracted() const { return ExtractedBitmap.get(); }

  // True when every watermark pixel is grey (red = green = blue), so that its
  // grey levels are exactly its colours.
  bool WatermarkIsGrey() const;

  // Why Encrypt or Decrypt cannot run on the pictures held now, or nothing.
  // Checked before anything changes.
  std::optional<std::string> EncryptRefusal() const;
  std::optional<std::string> DecryptRefusal() const;

  // The sequences. A refusal is thrown as ERefused before anything changes; a
  // platform error ends the sequence where it arises, the lists keeping what
  // was written. Memory running out is the platform error "Out of memory".
  void Encrypt();
  void Decrypt();

  // The stages, in the order the sequences run them.
  void ResetValueLists();
  void CollectSourceValues();
  void EmbedWatermark();
  // Puts the first eight digits of payloadDigits into carrier `carrier`.
  void EmbedBits(std::int64_t carrier, const std::string& payloadDigits);
  // The same as EmbedBits(carrier, IntToBinStr(payload)) for a payload of 0
  // to 255, from tables made once with those very conversions.
  void EmbedByte(std::int64_t carrier, int payload);
  void BuildEmbeddedImage();
  void CollectDecryptValues();
  void RetrieveWatermark();
  void BuildWatermarkImage();

  TRecordList& LB_RGB_Unsort;
  TRecordList& LB_RGB_sort;
  TRecordList& LB_RGB_New;

  // On, the stages show their lines in the lists as views over the pictures
  // (ListViews.h) wherever a list starts empty; off, the lists store a copy
  // of every line. The lines read the same either way. By default views are
  // used for sources of kViewPixels and more: below that, the ranking's fixed
  // costs outweigh what copying the lines costs.
  void UseListViews(bool on) { listViews_ = on ? ViewUse::kOn : ViewUse::kOff; }
  static constexpr std::int64_t kViewPixels = std::int64_t{1} << 20;

  // On (the default), Encrypt and Decrypt keep every intermediate record in
  // the three lists. Off, they leave the lists empty and rank only the
  // carriers (RankHead in PixelRanking.h): the marked picture, the watermark
  // got back, the status texts and the errors are the same as with the lists.
  void KeepRecordLists(bool on) { keepLists_ = on; }
  bool KeepsRecordLists() const { return keepLists_; }

  // What Encrypt would change, without making the marked picture: each
  // carrier in the ranking's order with the colour it takes. Refused as
  // Encrypt is (ERefused); no status texts or progress.
  std::vector<TCarrierChange> CarrierChanges() const;

 private:
  // One value-first line per pixel of a 24-bit bitmap, raster order; view
  // is what the list shows, or null.
  void CollectValueFirst(const std::shared_ptr<const TBitmap>& bitmap, TRecordList& list,
                         std::shared_ptr<TPixelLines>& view);
  void NewEmbeddedBitmap();
  void CollectSourceCopies();
  bool CanShowView(const TRecordList& list) const;
  void ShowEmbeddedView();
  void AddCarrierLine(std::int64_t carrier, const ValueFirstRecord& line, std::uint8_t red, std::uint8_t green,
                      std::uint8_t blue);
  bool PassThroughFromView(std::int64_t carrier, std::int64_t n) const;
  bool BuildEmbeddedFromView() const;
  bool RetrieveFromView(std::int64_t n) const;
  // ExtractedBitmap from the payload bytes by position (0 and 1 the header).
  void BuildWatermarkFrom(const std::function<int(std::int64_t)>& payloadAt);
  // The sequences without the lists (CarrierPass.cpp).
  void EncryptCarriers();
  void DecryptCarriers();

  std::shared_ptr<TBitmap> SourceBitmap;
  std::shared_ptr<TBitmap> WatermarkBitmap;
  std::shared_ptr<TBitmap> EmbeddedBitmap;
  std::shared_ptr<TBitmap> ExtractedBitmap;
  IBusyIndicator& busy_;
  enum class ViewUse { kBySize, kOn, kOff };
  ViewUse listViews_ = ViewUse::kBySize;
  bool keepLists_ = true;
  // The views of the current pass, as long as the lists show them.
  std::shared_ptr<TPixelLines> sortView_;
  std::shared_ptr<TPixelLines> unsortView_;
  std::shared_ptr<TEmbeddedLines> embeddedView_;
};

// The grey level of every pixel of a picture, rows from the top.
std::vector<std::uint8_t> GreyLevels(const TBitmap& bitmap);

// True when red = green = blue in every pixel.
bool IsGreyPicture(const TBitmap& bitmap);

}  // namespace tessaly
