#include "app/session/LastEncrypt.h"

#include "analysis/Figures.h"
#include "engine/Capacity.h"

namespace tessaly {

TLastEncrypt::TLastEncrypt(TSession& session, QObject* parent) : QObject(parent), session_(session) {
  connect(&session_, &TSession::passStarted, this, [this](TCommand command) {
    // A Decrypt leaves the source and the marked picture as they are.
    if (command == TCommand::Encrypt) Forget();
  });
  connect(&session_, &TSession::passFinished, this, &TLastEncrypt::Finished);
  connect(&session_, &TSession::pictureReplaced, this, [this](TPictureKind kind) {
    if (kind == TPictureKind::Source || kind == TPictureKind::Embedded) Forget();
  });
}

void TLastEncrypt::Finished(TCommand command) {
  if (command != TCommand::Encrypt) return;
  const std::shared_ptr<const TBitmap> watermark = session_.Picture(TPictureKind::Watermark);
  watermarkWidth_ = watermark ? watermark->Width() : 0;
  watermarkHeight_ = watermark ? watermark->Height() : 0;
  // At most 2 + 255 x 255 lines read: the ranking is the lists' only until
  // the next pass, the pictures stay.
  carriers_ = RankedCarriers(session_.SortList(), kHeaderCarriers + std::uint64_t(watermarkWidth_) * watermarkHeight_);
  valid_ = true;
  emit changed();
}

void TLastEncrypt::Forget() {
  if (!valid_) return;
  valid_ = false;
  carriers_.clear();
  carriers_.shrink_to_fit();
  emit changed();
}

}  // namespace tessaly
