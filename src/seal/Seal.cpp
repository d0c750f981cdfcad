#include "seal/Seal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "platform/Error.h"
#include "seal/SealParts.h"

namespace tessaly {

namespace {

// What sealing and checking share for one sealed picture: the grid, its
// layers' codes and the reference coder that fits them.
struct TSealPlan {
  TSealGrid Grid;
  std::array<int, 3> Symbols{};  // a block's symbols in each layer
  std::array<std::unique_ptr<TSealLayerCode>, 3> Layers;
  std::array<int, 3> Bits{};  // a block's reference bits in each layer
  std::unique_ptr<TSealReferenceCoder> Coder;

  TSealPlan(const TSealSecrets& secrets, const TSealHeader& header, int n)
      : Grid(static_cast<int>(header.Width), static_cast<int>(header.Height), n) {
    const int q = Grid.Symbols();
    Symbols[0] = static_cast<int>(std::lround(q * kSealLayerShare[0]));
    Symbols[1] = static_cast<int>(std::lround(q * kSealLayerShare[1]));
    Symbols[2] = q - Symbols[0] - Symbols[1];
    for (int l = 0; l < 3; ++l) {
      const std::string label = "reference layer " + std::to_string(l);
      Layers[l] = std::make_unique<TSealLayerCode>(Grid.Count(), Symbols[l], kSealLayerParity[l],
                                                   secrets.Seed(label, header, n));
      Bits[l] = Layers[l]->BitsPerBlock();
    }
    Coder = std::make_unique<TSealReferenceCoder>(n, Bits);
  }
  int SymbolStart(int layer) const {
    int s = 48;
    for (int l = 0; l < layer; ++l) s += 8 * Symbols[l];
    return s;
  }
};

// Where a sealed picture lies in the picture checked.
struct TSealPlacing {
  int N = 0;
  TSealHeader Header;
  int OriginX = 0, OriginY = 0;  // the sealed picture's (0, 0) here
};

// A block of the sealed grid as the checked picture holds it.
struct TSealBlockPlace {
  int x, y, w, h;
  bool inside;
};

TSealBlockPlace PlaceOf(const TSealGrid& g, const TSealPlacing& p, int bx, int by, int width, int height) {
  TSealBlockPlace b{p.OriginX + bx * g.N, p.OriginY + by * g.N, g.BlockWidth(bx), g.BlockHeight(by), false};
  b.inside = b.x >= 0 && b.y >= 0 && b.x + b.w <= width && b.y + b.h <= height;
  return b;
}

bool HeaderFits(const TSealHeader& h, int n, int width, int height) {
  return h.Width >= std::uint32_t(std::max(n, width)) && h.Height >= std::uint32_t(std::max(n, height)) &&
         std::uint64_t{h.Width} * h.Height <= kMaxPixels;
}

// The most frequent of a slot's words and how often it came: a seal's word
// where the seal survives, among words of no seal, each differing.
struct TSealVote {
  std::uint16_t word = 0;
  int support = 0;
};
// The six header slots' words as read from up to limit blocks of the grid
// starting at (px, py), slot (i mod 3, j mod 2) for the block (i, j).
struct TSealReading {
  std::array<TSealVote, 6> Votes;
  int Score = 0;
  int Read = 0;
  std::vector<std::pair<int, int>> Sample;  // blocks read whose word agreed
};

TSealReading ReadHeader(const TBitmap& pic, int n, int px, int py, std::uint16_t mask, int limit) {
  TSealReading r;
  const int bx = (pic.Width() - px) / n, by = (pic.Height() - py) / n;
  if (bx <= 0 || by <= 0) return r;
  // A lattice of blocks whose step is prime to 2 and 3, so that every slot
  // is read.
  int step = std::max(1, static_cast<int>(std::sqrt(double(bx) * by / limit)));
  while (step % 2 == 0 || step % 3 == 0) ++step;
  std::vector<std::pair<std::pair<int, int>, std::uint16_t>> read;
  std::array<std::vector<std::uint16_t>, 6> words;
  for (int j = 0; j < by; j += step)
    for (int i = 0; i < bx; i += step) {
      const auto w = static_cast<std::uint16_t>(SealReadBits(pic, px + i * n, py + j * n, n, kSealTagBits, 16) ^ mask);
      words[i % 3 + 3 * (j % 2)].push_back(w);
      read.push_back({{i, j}, w});
    }
  for (int k = 0; k < 6; ++k) {
    std::vector<std::uint16_t>& ws = words[k];
    std::sort(ws.begin(), ws.end());
    for (std::size_t a = 0, b = 0; a < ws.size(); a = b) {
      while (b < ws.size() && ws[b] == ws[a]) ++b;
      if (int(b - a) > r.Votes[k].support) r.Votes[k] = {ws[a], int(b - a)};
    }
  }
  for (const auto& [ij, w] : read)
    if (w == r.Votes[ij.first % 3 + 3 * (ij.second % 2)].word) r.Sample.push_back(ij);
  for (const TSealVote& v : r.Votes) r.Score += v.support;
  r.Read = static_cast<int>(read.size());
  return r;
}

}  // namespace

std::string SealSizeRefusal(int width, int height, int blockSize) {
  if (blockSize < kSealMinBlock || blockSize > kSealMaxBlock)
    return "The block size must be from " + std::to_string(kSealMinBlock) + " to " + std::to_string(kSealMaxBlock);
  // Three blocks across and two down carry each of the header's six words.
  if (width < 3 * blockSize || height < 2 * blockSize)
    return "A picture must be at least 3 x 2 blocks (" + std::to_string(3 * blockSize) + " x " +
           std::to_string(2 * blockSize) + " pixels) to be sealed with blocks of " + std::to_string(blockSize);
  return {};
}

TSealReport SealPicture(TBitmap& picture, std::string_view key, const TSealOptions& options) {
  const int n = options.BlockSize;
  if (std::string why = SealSizeRefusal(picture.Width(), picture.Height(), n); !why.empty()) throw ESealRefusal(why);
  return GuardMemory([&] {
    if (picture.PixelFormat() != TPixelFormat::pf24bit) picture.SetPixelFormat(TPixelFormat::pf24bit);
    const TSealSecrets secrets(key);
    TSealHeader header;
    header.Id = secrets.PictureId(picture, n);
    header.Width = static_cast<std::uint32_t>(picture.Width());
    header.Height = static_cast<std::uint32_t>(picture.Height());
    const TSealPlan plan(secrets, header, n);
    const TSealGrid& g = plan.Grid;

    std::array<std::vector<std::uint8_t>, 3> data;
    for (int l = 0; l < 3; ++l) data[l].assign(plan.Layers[l]->DataBytes(), 0);
    for (int by = 0; by < g.BlocksY; ++by)
      for (int bx = 0; bx < g.BlocksX; ++bx) {
        const std::size_t b = std::size_t(by) * g.BlocksX + bx;
        plan.Coder->Encode(picture, bx * n, by * n, g.BlockWidth(bx), g.BlockHeight(by),
                           {data[0].data(), data[1].data(), data[2].data()},
                           {b * plan.Bits[0], b * plan.Bits[1], b * plan.Bits[2]});
      }
    std::array<std::vector<std::uint8_t>, 3> symbols;
    for (int l = 0; l < 3; ++l) symbols[l] = plan.Layers[l]->Encode(data[l]);

    const std::uint16_t mask = secrets.HeaderMask(n);
    const int used = plan.SymbolStart(3);
    std::vector<std::uint8_t> scratch;
    for (int by = 0; by < g.BlocksY; ++by)
      for (int bx = 0; bx < g.BlocksX; ++bx) {
        const int x = bx * n, y = by * n;
        const std::size_t b = std::size_t(by) * g.BlocksX + bx;
        SealWriteBits(picture, x, y, n, kSealTagBits, kSealWordBits, header.Word(SealHeaderSlot(bx, by)) ^ mask);
        for (int l = 0; l < 3; ++l) {
          const std::uint8_t* s = symbols[l].data() + b * plan.Symbols[l];
          const int start = plan.SymbolStart(l);
          for (int i = 0; i < plan.Symbols[l]; ++i) SealWriteBits(picture, x, y, n, start + 8 * i, 8, s[i]);
        }
        for (int at = used; at < g.PayloadBits(); at += 2) SealWriteBits(picture, x, y, n, at, 2, 0);
        const std::uint32_t tag =
            SealBlockTag(secrets, header, picture, x, y, g.BlockWidth(bx), g.BlockHeight(by), n, bx, by, scratch);
        SealWriteBits(picture, x, y, n, 0, kSealTagBits, tag);
      }

    TSealReport report;
    report.BlockSize = n;
    report.Blocks = g.Count();
    report.RestorableShare = plan.Layers[0]->SafeShare();
    report.FullQualityShare = report.RestorableShare;
    for (int l = 1; l < 3; ++l)
      if (plan.Bits[l] > 0) report.FullQualityShare = std::min(report.FullQualityShare, plan.Layers[l]->SafeShare());
    return report;
  });
}

namespace {

constexpr int kSealMinTags = 4;

// Tags each block of the sealed grid that lies wholly in the picture; the
// seal holds when at least kSealMinTags tags do.
bool Evaluate(const TBitmap& pic, const TSealSecrets& secrets, const TSealPlacing& p, TSealCheck& out) {
  const TSealGrid g(static_cast<int>(p.Header.Width), static_cast<int>(p.Header.Height), p.N);
  out.BlocksX = g.BlocksX;
  out.BlocksY = g.BlocksY;
  out.BlockMap.assign(std::size_t(g.Count()), kSealMissing);
  out.KeptBlocks = out.ChangedBlocks = 0;
  int holding = 0;
  std::vector<std::uint8_t> scratch;
  for (int by = 0; by < g.BlocksY; ++by)
    for (int bx = 0; bx < g.BlocksX; ++bx) {
      const TSealBlockPlace b = PlaceOf(g, p, bx, by, pic.Width(), pic.Height());
      if (!b.inside) continue;
      ++out.KeptBlocks;
      const bool holds = SealBlockTag(secrets, p.Header, pic, b.x, b.y, b.w, b.h, p.N, bx, by, scratch) ==
                         SealReadBits(pic, b.x, b.y, p.N, 0, kSealTagBits);
      out.BlockMap[std::size_t(by) * g.BlocksX + bx] = holds ? kSealIntact : kSealChanged;
      holding += holds;
    }
  out.ChangedBlocks = out.KeptBlocks - holding;
  return holding >= kSealMinTags;
}

// Whether the block (i, j) of the checked picture's grid at the placing's
// phase holds its tag as block (sx + i, sy + j) of the sealed picture.
bool FirstTag(const TBitmap& pic, const TSealSecrets& secrets, const TSealPlacing& p, int bx, int by,
              std::vector<std::uint8_t>& scratch) {
  const TSealGrid g(static_cast<int>(p.Header.Width), static_cast<int>(p.Header.Height), p.N);
  if (bx < 0 || by < 0 || bx >= g.BlocksX || by >= g.BlocksY) return false;
  const TSealBlockPlace b = PlaceOf(g, p, bx, by, pic.Width(), pic.Height());
  return b.inside && SealBlockTag(secrets, p.Header, pic, b.x, b.y, b.w, b.h, p.N, bx, by, scratch) ==
                         SealReadBits(pic, b.x, b.y, p.N, 0, kSealTagBits);
}

constexpr int kSampleBlocks = 1024;
constexpr int kFirstTagsPerPlacing = 2;
constexpr std::size_t kCropCandidates = 64;

// Finds the placing whose tags hold: the picture as sealed first, for each
// block size, then every grid phase, header slot rotation and offset of a
// crop. Fills out as Evaluate does.
// The picture as sealed, uncropped: for each block size, the header read from
// a sample of blocks, then a first tag of its sample; the first placing found
// so that `accept` takes it.
template <class Accept>
std::optional<TSealPlacing> WholePlacing(const TBitmap& pic, const TSealSecrets& secrets, Accept accept) {
  const int width = pic.Width(), height = pic.Height();
  std::vector<std::uint8_t> scratch;
  for (int n = kSealMinBlock; n <= kSealMaxBlock; ++n) {
    if (width < 3 * n || height < 2 * n) break;
    const TSealReading r = ReadHeader(pic, n, 0, 0, secrets.HeaderMask(n), kSampleBlocks);
    std::array<std::uint16_t, 6> words;
    for (int k = 0; k < 6; ++k) words[k] = r.Votes[k].word;
    TSealPlacing p{n, TSealHeader::FromWords(words), 0, 0};
    if (p.Header.Width != std::uint32_t(width) || p.Header.Height != std::uint32_t(height)) continue;
    for (int t = 0; t < std::min<int>(8, static_cast<int>(r.Sample.size())); ++t)
      if (FirstTag(pic, secrets, p, r.Sample[t].first, r.Sample[t].second, scratch)) {
        if (accept(p)) return p;
        break;
      }
  }
  return std::nullopt;
}

std::optional<TSealPlacing> Locate(const TBitmap& pic, const TSealSecrets& secrets, TSealCheck& out) {
  if (std::optional<TSealPlacing> whole =
          WholePlacing(pic, secrets, [&](const TSealPlacing& p) { return Evaluate(pic, secrets, p, out); }))
    return whole;
  const int width = pic.Width(), height = pic.Height();
  std::vector<std::uint8_t> scratch;
  // A crop: the phases of every block size, the best readings first.
  struct TSealPlacingCandidate {
    int n, px, py;
    TSealReading reading;
  };
  std::vector<TSealPlacingCandidate> candidates;
  for (int n = kSealMinBlock; n <= kSealMaxBlock; ++n) {
    if (width < 3 * n || height < 2 * n) break;
    const std::uint16_t mask = secrets.HeaderMask(n);
    for (int py = 0; py < n; ++py)
      for (int px = 0; px < n; ++px) {
        TSealReading r = ReadHeader(pic, n, px, py, mask, kSampleBlocks / 4);
        // Random words agree about once a slot; a seal's agree throughout.
        if (r.Score < 12) continue;
        candidates.push_back({n, px, py, std::move(r)});
      }
  }
  // By the share of blocks read that agree, then the smaller block: a
  // multiple of the block size that is also one of 3 reads blocks of one
  // slot only, which agree whatever the mask.
  const auto agreement = [](const TSealPlacingCandidate& c) { return double(c.reading.Score) / c.reading.Read; };
  std::sort(candidates.begin(), candidates.end(), [&](const TSealPlacingCandidate& a, const TSealPlacingCandidate& b) {
    return agreement(a) != agreement(b) ? agreement(a) > agreement(b) : a.n < b.n;
  });
  if (candidates.size() > kCropCandidates) candidates.resize(kCropCandidates);
  std::int64_t budget = std::int64_t{1} << 22;  // first tags tried, at most (see Seal.h)
  for (const TSealPlacingCandidate& c : candidates) {
    const TSealReading r = ReadHeader(pic, c.n, c.px, c.py, secrets.HeaderMask(c.n), kSampleBlocks);
    for (int ry = 0; ry < 2; ++ry)
      for (int rx = 0; rx < 3; ++rx) {
        std::array<std::uint16_t, 6> words;
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 2; ++b) words[(a + rx) % 3 + 3 * ((b + ry) % 2)] = r.Votes[a + 3 * b].word;
        TSealPlacing p{c.n, TSealHeader::FromWords(words), 0, 0};
        if (!HeaderFits(p.Header, c.n, width, height)) continue;
        const int maxSx = (static_cast<int>(p.Header.Width) - width + c.px) / c.n;
        const int maxSy = (static_cast<int>(p.Header.Height) - height + c.py) / c.n;
        for (int sy = ry; sy <= maxSy; sy += 2)
          for (int sx = rx; sx <= maxSx; sx += 3) {
            if (sx * c.n < c.px || sy * c.n < c.py) continue;
            p.OriginX = c.px - sx * c.n;
            p.OriginY = c.py - sy * c.n;
            const int tries = std::min<int>(kFirstTagsPerPlacing, static_cast<int>(r.Sample.size()));
            for (int t = 0; t < tries; ++t) {
              if (--budget < 0) return std::nullopt;
              if (FirstTag(pic, secrets, p, sx + r.Sample[t].first, sy + r.Sample[t].second, scratch)) {
                if (Evaluate(pic, secrets, p, out)) return p;
                break;
              }
            }
          }
      }
  }
  return std::nullopt;
}

// Rebuilds the changed blocks from the reference data of the intact ones.
void Restore(const TBitmap& pic, const TSealSecrets& secrets, const TSealPlacing& p, TSealCheck& out) {
  const TSealPlan plan(secrets, p.Header, p.N);
  const TSealGrid& g = plan.Grid;
  std::vector<bool> lost(std::size_t(g.Count()));
  for (std::size_t b = 0; b < lost.size(); ++b) lost[b] = out.BlockMap[b] != kSealIntact;
  std::array<std::vector<std::uint8_t>, 3> data;
  std::array<std::vector<bool>, 3> good;
  for (int l = 0; l < 3; ++l) {
    const TSealLayerCode& code = *plan.Layers[l];
    std::vector<std::uint8_t> symbols(std::size_t(g.Count()) * plan.Symbols[l], 0);
    std::vector<bool> needed(code.Codewords(), false);
    const int start = plan.SymbolStart(l);
    for (int by = 0; by < g.BlocksY; ++by)
      for (int bx = 0; bx < g.BlocksX; ++bx) {
        const std::size_t b = std::size_t(by) * g.BlocksX + bx;
        if (!lost[b]) {
          const TSealBlockPlace place = PlaceOf(g, p, bx, by, pic.Width(), pic.Height());
          for (int i = 0; i < plan.Symbols[l]; ++i)
            symbols[b * plan.Symbols[l] + i] =
                static_cast<std::uint8_t>(SealReadBits(pic, place.x, place.y, p.N, start + 8 * i, 8));
        } else if (out.BlockMap[b] == kSealChanged && plan.Bits[l] > 0) {
          const std::size_t first = b * plan.Bits[l] / 8, last = ((b + 1) * plan.Bits[l] - 1) / 8;
          for (std::size_t c = code.CodewordOf(first); c <= code.CodewordOf(last); ++c) needed[c] = true;
        }
      }
    good[l] = code.Decode(symbols, lost, needed, data[l]);
  }
  for (int by = 0; by < g.BlocksY; ++by)
    for (int bx = 0; bx < g.BlocksX; ++bx) {
      const std::size_t b = std::size_t(by) * g.BlocksX + bx;
      if (out.BlockMap[b] != kSealChanged) continue;
      std::array<const std::uint8_t*, 3> in{};
      for (int l = 0; l < 3; ++l) {
        if (plan.Bits[l] == 0) continue;
        const TSealLayerCode& code = *plan.Layers[l];
        const std::size_t first = b * plan.Bits[l] / 8, last = ((b + 1) * plan.Bits[l] - 1) / 8;
        bool ok = true;
        for (std::size_t c = code.CodewordOf(first); c <= code.CodewordOf(last); ++c) ok = ok && good[l][c];
        if (ok) in[l] = data[l].data();
      }
      if (!in[0]) {
        ++out.UnrestoredBlocks;
        continue;
      }
      const TSealBlockPlace place = PlaceOf(g, p, bx, by, pic.Width(), pic.Height());
      plan.Coder->Decode(in, {b * plan.Bits[0], b * plan.Bits[1], b * plan.Bits[2]}, out.Restored, place.x, place.y,
                         place.w, place.h);
      ++out.RestoredBlocks;
    }
}

}  // namespace

bool TSealCheck::PixelChanged(int x, int y) const {
  if (!Sealed || BlockSize <= 0) return false;
  const int ox = x + OffsetX, oy = y + OffsetY;
  if (ox < 0 || oy < 0 || ox >= OriginalWidth || oy >= OriginalHeight) return false;
  const int bx = std::min(ox / BlockSize, BlocksX - 1), by = std::min(oy / BlockSize, BlocksY - 1);
  return BlockMap[std::size_t(by) * BlocksX + bx] == kSealChanged;
}

bool HoldsSeal(const TBitmap& picture, std::string_view key) {
  return GuardMemory([&] {
    TBitmap copy;
    const TBitmap& pic = As24Bit(picture, copy);
    if (pic.Width() < kSealMinBlock || pic.Height() < kSealMinBlock) return false;
    return WholePlacing(pic, TSealSecrets(key), [](const TSealPlacing&) { return true; }).has_value();
  });
}

TSealCheck CheckSeal(const TBitmap& picture, std::string_view key) {
  return GuardMemory([&] {
    TSealCheck out;
    TBitmap copy;
    const TBitmap& pic = As24Bit(picture, copy);
    if (pic.Width() < kSealMinBlock || pic.Height() < kSealMinBlock) return out;
    const TSealSecrets secrets(key);
    const std::optional<TSealPlacing> p = Locate(pic, secrets, out);
    if (!p) return TSealCheck{};
    out.Sealed = true;
    out.BlockSize = p->N;
    out.OriginalWidth = static_cast<int>(p->Header.Width);
    out.OriginalHeight = static_cast<int>(p->Header.Height);
    out.OffsetX = -p->OriginX;
    out.OffsetY = -p->OriginY;
    out.Cropped =
        out.OffsetX != 0 || out.OffsetY != 0 || out.OriginalWidth != pic.Width() || out.OriginalHeight != pic.Height();
    out.Whole = out.ChangedBlocks == 0;
    out.ChangedFraction = out.KeptBlocks ? double(out.ChangedBlocks) / out.KeptBlocks : 0;
    out.Restored = pic;
    if (out.ChangedBlocks > 0) Restore(pic, secrets, *p, out);
    return out;
  });
}

}  // namespace tessaly
