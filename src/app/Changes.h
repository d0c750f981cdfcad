// The "Changes" window: which pixels the last Encrypt rewrote. The source is
// shown dimmed to grey, carriers whose colour changed in red and carriers
// that kept their colour in cyan.
#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/Figures.h"
#include "app/ImageForm.h"
#include "app/Session.h"

class QAction;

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

inline constexpr TColor kChangedColour = 0x0000FF;    // red (0x00BBGGRR)
inline constexpr TColor kUnchangedColour = 0xFFFF00;  // cyan
extern const char* const kChangesLegend;

// The source dimmed to grey with the carriers marked in their colours.
TBitmap ChangesPicture(const TBitmap& source, const TChangesMap& map);

class TChangesForm : public TImageForm {
  Q_OBJECT
 public:
  explicit TChangesForm(QWidget* parent = nullptr);
  QString ProposedFileName() const override { return "changes.bmp"; }

 protected:
  bool IsPicture() const override { return false; }
};

// "Show &Changes": enabled while the last Encrypt is valid and no pass runs;
// the map is computed once per Encrypt, when first asked for.
class TChangesCommand : public QObject {
  Q_OBJECT
 public:
  TChangesCommand(TLastEncrypt& last, QMdiArea* area, QAction* action);
  TChangesForm* Show();

 private:
  void UpdateAction();

  TLastEncrypt& last_;
  QMdiArea* area_;
  QAction* action_;
  std::optional<TChangesMap> map_;
};

}  // namespace tessaly
