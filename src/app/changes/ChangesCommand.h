// The "Changes" window: which pixels the last Encrypt rewrote. The source is
// shown dimmed to grey, carriers whose colour changed in red and carriers
// that kept their colour in cyan.
#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/Figures.h"
#include "app/changes/ChangesForm.h"
#include "app/session/LastEncrypt.h"
#include "app/shell/Workbench.h"

class QAction;

namespace tessaly {

inline constexpr TColor kChangedColour = 0x0000FF;    // red (0x00BBGGRR)
inline constexpr TColor kUnchangedColour = 0xFFFF00;  // cyan

// The source dimmed to grey with the carriers marked in their colours.
TBitmap ChangesPicture(const TBitmap& source, const TChangesMap& map);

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

// "Show &Changes" in the View menu.
void AddChangesWindow(const TWorkbench& bench);

}  // namespace tessaly
