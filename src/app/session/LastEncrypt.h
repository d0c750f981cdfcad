// The last Encrypt, as far as the windows need it after the pass: the
// watermark's size and the carriers' raster indices, while its source and
// marked picture are still the engine's.
#pragma once

#include <QObject>
#include <cstdint>
#include <vector>

#include "app/session/Session.h"

namespace tessaly {

// What is known of the last Encrypt while its source and marked picture are
// still the engine's: the watermark's size and the carriers' raster indices.
class TLastEncrypt : public QObject {
  Q_OBJECT
 public:
  explicit TLastEncrypt(TSession& session, QObject* parent = nullptr);
  TSession& Session() const { return session_; }
  // The last Encrypt ran to its end and its pictures have not been replaced.
  bool Valid() const { return valid_; }
  int WatermarkWidth() const { return watermarkWidth_; }
  int WatermarkHeight() const { return watermarkHeight_; }
  const std::vector<std::uint32_t>& Carriers() const { return carriers_; }

 signals:
  // Valid() or what it describes changed.
  void changed();

 private:
  void Finished(TCommand command);
  void Forget();

  TSession& session_;
  bool valid_ = false;
  int watermarkWidth_ = 0, watermarkHeight_ = 0;
  std::vector<std::uint32_t> carriers_;
};

}  // namespace tessaly
