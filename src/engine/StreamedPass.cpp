#include "engine/StreamedPass.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/Capacity.h"
#include "engine/CarrierBits.h"
#include "engine/CryptEngine.h"
#include "engine/ListViews.h"
#include "engine/PixelRanking.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

// The ranking's order: value, red, green and blue in `colour`, then the
// position, which may pass 32 bits here.
struct TStreamKey {
  std::uint32_t colour;
  std::uint64_t pos;
  friend bool operator<(const TStreamKey& a, const TStreamKey& b) {
    return a.colour != b.colour ? a.colour < b.colour : a.pos < b.pos;
  }
};

// The `count` least keys offered; when the buffer is full it is cut back to
// them, and the largest bounds what is still worth holding.
class TLeastKeys {
 public:
  explicit TLeastKeys(std::size_t count) : count_(count) { keys_.reserve(2 * count); }
  void Offer(const TStreamKey& key) {
    if (bound_ < key) return;
    keys_.push_back(key);
    if (keys_.size() < 2 * count_) return;
    KeepLeast();
    bound_ = keys_.back();
  }
  std::vector<TStreamKey>& Sorted() {
    KeepLeast();
    std::sort(keys_.begin(), keys_.end());
    return keys_;
  }

 private:
  void KeepLeast() {
    if (keys_.size() <= count_) return;
    std::nth_element(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(count_ - 1), keys_.end());
    keys_.resize(count_);
  }
  std::size_t count_;
  std::vector<TStreamKey> keys_;
  TStreamKey bound_{~std::uint32_t{0}, ~std::uint64_t{0}};
};

constexpr std::int64_t kSkipRun = 32;

std::uint64_t PixelsOf(const IRowReader& r) {
  return static_cast<std::uint64_t>(r.Width()) * static_cast<std::uint64_t>(r.Height());
}

// Calls f(first row, rows, band) for every band of rows from the top.
template <class F>
void ForEachBand(const IRowReader& source, F&& f) {
  const std::int64_t band = BandRows(source.Width());
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(band * 3 * source.Width()));
  for (std::int64_t y = 0; y < source.Height(); y += band) {
    const std::int64_t n = std::min(band, source.Height() - y);
    source.ReadRows(y, n, rows.data());
    f(y, n, rows.data());
  }
}

// A carrier by its raster position, sorted by it, and its number in the
// ranking's order.
struct TCarrierAt {
  std::uint64_t pos;
  std::uint32_t number;  // in the ranking's order
  friend bool operator<(const TCarrierAt& a, const TCarrierAt& b) { return a.pos < b.pos; }
};

std::vector<TCarrierAt> ByPosition(const std::vector<std::uint64_t>& head, std::size_t count) {
  std::vector<TCarrierAt> at(count);
  for (std::size_t k = 0; k < count; ++k) at[k] = {head[k], static_cast<std::uint32_t>(k)};
  std::sort(at.begin(), at.end());
  return at;
}

// Calls f(carrier, pixel) for each carrier in rows [y, y + n) of a band.
template <class F>
void CarriersInBand(const std::vector<TCarrierAt>& byPos, std::uint64_t width, std::int64_t y, std::int64_t n,
                    std::uint8_t* rows, F&& f) {
  const std::uint64_t first = static_cast<std::uint64_t>(y) * width,
                      end = first + static_cast<std::uint64_t>(n) * width;
  auto it = std::lower_bound(byPos.begin(), byPos.end(), TCarrierAt{first, 0});
  for (; it != byPos.end() && it->pos < end; ++it) f(*it, rows + 3 * (it->pos - first));
}

}  // namespace

std::vector<std::uint64_t> StreamedRankHead(const IRowReader& source, std::size_t count) {
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, PixelsOf(source)));
  if (count == 0) return {};
  const std::int64_t width = source.Width(), height = source.Height(), band = BandRows(width);
  const std::int64_t bands = (height + band - 1) / band;
  // A band is cut into tiles across; at most kMostTiles of them, so that
  // their least values take the same memory whatever the picture's size.
  constexpr std::int64_t kMostTiles = std::int64_t{1} << 24;
  const std::int64_t tilesAcross =
      std::max<std::int64_t>(1, std::min((width + kSkipRun - 1) / kSkipRun, kMostTiles / bands));
  const std::int64_t tileWidth = (width + tilesAcross - 1) / tilesAcross;
  std::vector<std::uint8_t> tileLeast(static_cast<std::size_t>(bands * tilesAcross), 255);
  std::vector<std::uint8_t> values(static_cast<std::size_t>(width));
  // Pass 1: how many pixels have each value, and the least value of each tile.
  std::array<std::array<std::uint64_t, 256>, 4> counts{};
  ForEachBand(source, [&](std::int64_t y0, std::int64_t n, const std::uint8_t* rows) {
    std::uint8_t* least = tileLeast.data() + (y0 / band) * tilesAcross;
    for (std::int64_t i = 0; i < n; ++i) {
      RowValues(rows + i * 3 * width, values.data(), static_cast<int>(width));
      std::int64_t x = 0;
      for (; x + 4 <= width; x += 4) {
        ++counts[0][values[static_cast<std::size_t>(x)]];
        ++counts[1][values[static_cast<std::size_t>(x + 1)]];
        ++counts[2][values[static_cast<std::size_t>(x + 2)]];
        ++counts[3][values[static_cast<std::size_t>(x + 3)]];
      }
      for (; x < width; ++x) ++counts[0][values[static_cast<std::size_t>(x)]];
      for (std::int64_t t = 0; t < tilesAcross; ++t) {
        const auto from = values.begin() + t * tileWidth, to = values.begin() + std::min(width, (t + 1) * tileWidth);
        if (from < to) least[t] = std::min(least[t], *std::min_element(from, to));
      }
    }
  });
  // The threshold: fewer than `count` pixels lie below it.
  unsigned threshold = 0;
  for (std::uint64_t reached = 0;; ++threshold) {
    for (const auto& table : counts) reached += table[threshold];
    if (reached >= count) break;
  }
  // Pass 2: only the bands with a tile at or below the threshold are read
  // again, and only those tiles looked at.
  TLeastKeys keys(count);
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(band * 3 * width));
  for (std::int64_t b = 0; b < bands; ++b) {
    const std::uint8_t* least = tileLeast.data() + b * tilesAcross;
    if (*std::min_element(least, least + tilesAcross) > threshold) continue;
    const std::int64_t y0 = b * band, n = std::min(band, height - y0);
    source.ReadRows(y0, n, rows.data());
    for (std::int64_t i = 0; i < n; ++i) {
      const std::uint8_t* row = rows.data() + i * 3 * width;
      const std::uint64_t rowStart = static_cast<std::uint64_t>(y0 + i) * static_cast<std::uint64_t>(width);
      for (std::int64_t t = 0; t < tilesAcross; ++t) {
        if (least[t] > threshold) continue;
        const std::int64_t x0 = t * tileWidth, x1 = std::min(width, x0 + tileWidth);
        if (x0 >= x1) continue;
        RowValues(row + 3 * x0, values.data(), static_cast<int>(x1 - x0));
        for (std::int64_t x = x0; x < x1; ++x) {
          const unsigned v = values[static_cast<std::size_t>(x - x0)];
          if (v > threshold) continue;
          const std::uint8_t* p = row + 3 * x;
          keys.Offer({(v << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0],
                      rowStart + static_cast<std::uint64_t>(x)});
        }
      }
    }
  }
  const std::vector<TStreamKey>& sorted = keys.Sorted();
  std::vector<std::uint64_t> head(sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) head[i] = sorted[i].pos;
  return head;
}

bool StreamsEncrypt(const IRowReader& source, const TBitmap& watermark) {
  const std::uint64_t needed = CarriersFor(std::max(watermark.Width(), 0), std::max(watermark.Height(), 0));
  return !WatermarkSizeRefusal(watermark.Width(), watermark.Height()) && PixelsOf(source) >= kMostCarriers &&
         needed <= PixelsOf(source);
}

bool StreamsDecrypt(const IRowReader& source, const IRowReader& marked) {
  return PixelsOf(source) >= kMostCarriers && marked.Width() == source.Width() && marked.Height() >= source.Height();
}

void StreamedEncryptToBmp(const IRowReader& source, const TBitmap& watermark, const std::string& output) {
  const auto count = static_cast<std::size_t>(CarriersFor(watermark.Width(), watermark.Height()));
  const std::vector<std::uint8_t> grey = GreyLevels(watermark);
  const std::vector<TCarrierAt> byPos = ByPosition(StreamedRankHead(source, count), count);
  const auto width = static_cast<std::uint64_t>(source.Width());
  SaveBmpRows(output, source.Width(), source.Height(), [&](std::int64_t y, std::int64_t n, std::uint8_t* rows) {
    source.ReadRows(y, n, rows);
    CarriersInBand(byPos, width, y, n, rows, [&](const TCarrierAt& c, std::uint8_t* p) {
      const int payload = c.number == 0 ? watermark.Height() : c.number == 1 ? watermark.Width() : grey[c.number - 2];
      const TCarrierColour to = CarrierColour(p[2], p[1], p[0], payload);
      p[2] = to.red;
      p[1] = to.green;
      p[0] = to.blue;
    });
  });
}

namespace {

// The pixel at a raster position of a picture read by rows.
std::array<std::uint8_t, 3> PixelOf(const IRowReader& picture, std::uint64_t pos, std::vector<std::uint8_t>& row) {
  const auto width = static_cast<std::uint64_t>(picture.Width());
  row.resize(static_cast<std::size_t>(3 * width));
  picture.ReadRows(static_cast<std::int64_t>(pos / width), 1, row.data());
  const std::uint8_t* p = row.data() + 3 * (pos % width);
  return {p[0], p[1], p[2]};
}

// The payload of the carriers the marked picture's header counts (filled
// when `payload` is given) and, with `check`, the wholeness count over the
// source's rows: one pass over the source and the marked picture side by
// side with the check, one over the marked picture's carrier rows without.
TStreamedCheck ReadCarriers(const IRowReader& source, const IRowReader& marked, const std::vector<std::uint64_t>& head,
                            bool check, std::vector<std::uint8_t>* payload) {
  TStreamedCheck r;
  std::vector<std::uint8_t> row;
  const auto h = PixelOf(marked, head[0], row), w = PixelOf(marked, head[1], row);
  r.CarrierHeight = PayloadOf(h[2], h[1], h[0]);
  r.CarrierWidth = PayloadOf(w[2], w[1], w[0]);
  // Every header fits a source of kMostCarriers pixels or more.
  const auto needed = static_cast<std::size_t>(CarriersFor(r.CarrierWidth, r.CarrierHeight));
  r.HeaderFits = needed <= head.size();
  const std::vector<TCarrierAt> counted = ByPosition(head, r.HeaderFits ? needed : kHeaderCarriers);
  if (payload) payload->assign(counted.size(), 0);
  const auto width = static_cast<std::uint64_t>(source.Width());
  const auto take = [&](std::int64_t y, std::int64_t n, std::uint8_t* rows) {
    if (!payload) return;
    CarriersInBand(counted, width, y, n, rows, [&](const TCarrierAt& c, const std::uint8_t* p) {
      (*payload)[c.number] = static_cast<std::uint8_t>(PayloadOf(p[2], p[1], p[0]));
    });
  };
  const std::int64_t band = BandRows(source.Width());
  std::vector<std::uint8_t> markedRows(static_cast<std::size_t>(band * 3 * source.Width()));
  if (!check) {
    // Only the bands that hold carriers are read.
    for (std::int64_t y = 0; y < source.Height(); y += band) {
      const std::int64_t n = std::min(band, source.Height() - y);
      const std::uint64_t first = static_cast<std::uint64_t>(y) * width;
      const auto it = std::lower_bound(counted.begin(), counted.end(), TCarrierAt{first, 0});
      if (it == counted.end() || it->pos >= first + static_cast<std::uint64_t>(n) * width) continue;
      marked.ReadRows(y, n, markedRows.data());
      take(y, n, markedRows.data());
    }
    return r;
  }
  constexpr std::uint8_t kHidden[3] = {7, 7, 3};
  ForEachBand(source, [&](std::int64_t y, std::int64_t n, std::uint8_t* rows) {
    marked.ReadRows(y, n, markedRows.data());
    take(y, n, markedRows.data());
    const std::size_t rowBytes = static_cast<std::size_t>(3 * source.Width());
    for (std::int64_t i = 0; i < n; ++i) {
      const std::uint8_t *s = rows + i * rowBytes, *m = markedRows.data() + i * rowBytes;
      if (std::memcmp(s, m, rowBytes) == 0) continue;
      const std::uint64_t first = static_cast<std::uint64_t>(y + i) * width;
      auto carrier = std::lower_bound(counted.begin(), counted.end(), TCarrierAt{first, 0});
      for (std::uint64_t x = 0; x < width; ++x) {
        const std::uint8_t *p = s + 3 * x, *q = m + 3 * x;
        if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
        while (carrier != counted.end() && carrier->pos < first + x) ++carrier;
        const bool isCarrier = carrier != counted.end() && carrier->pos == first + x;
        bool beyond = false;
        for (int c = 0; c < 3; ++c) beyond |= ((p[c] ^ q[c]) & ~(isCarrier ? kHidden[c] : 0)) != 0;
        if (!beyond) continue;
        if (r.TamperedPixels++ == 0) r.Left = r.Right = static_cast<std::int64_t>(x), r.Top = y + i;
        r.Left = std::min(r.Left, static_cast<std::int64_t>(x));
        r.Right = std::max(r.Right, static_cast<std::int64_t>(x));
        r.Bottom = y + i;
      }
    }
  });
  return r;
}

}  // namespace

TStreamedCheck StreamedCheck(const IRowReader& source, const IRowReader& marked) {
  return ReadCarriers(source, marked, StreamedRankHead(source, kMostCarriers), true, nullptr);
}

TStreamedDecrypt StreamedDecrypt(const IRowReader& source, const IRowReader& marked, bool checkWhole) {
  const std::vector<std::uint64_t> head = StreamedRankHead(source, kMostCarriers);
  // A taller marked picture is read as far as the source goes, unchecked.
  const bool check = checkWhole && marked.Height() == source.Height();
  std::vector<std::uint8_t> payload;
  const TStreamedCheck c = ReadCarriers(source, marked, head, check, &payload);
  TStreamedDecrypt r;
  r.Watermark.SetWidth(c.CarrierWidth);
  r.Watermark.SetHeight(c.CarrierHeight);
  r.Watermark.SetPixelFormat(TPixelFormat::pf24bit);
  std::size_t k = kHeaderCarriers;
  for (int y = 0; y < c.CarrierHeight; ++y) {
    std::uint8_t* row = r.Watermark.ScanLine(y);
    for (int x = 0; x < c.CarrierWidth; ++x, ++k) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = payload[k];
  }
  if (check) r.TamperedPixels = c.TamperedPixels;
  return r;
}

}  // namespace tessaly
