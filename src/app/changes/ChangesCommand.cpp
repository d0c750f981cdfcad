/*
 * Draws which carrier pixels the last encrypt changed and opens the drawing in a window. Show
 * computes the map on first use and keeps it in map_; the changed signal of TLastEncrypt drops it,
 * so the next Show computes a new one. The picture is drawn again on each Show.
 */
#include "app/changes/ChangesCommand.h"

#include <QAction>
#include <exception>

#include "app/shell/MenuCommands.h"

namespace tessaly {

namespace {

// A grey level in the darker middle of the range, so both marks stand out.
std::uint8_t Dimmed(const std::uint8_t* bgr) {
  // The weights add up to 1000 and the 500 rounds to nearest, so grey stays within 0 to 255. The
  // result then lies within 48 to 143: white gives 48 + 765 / 8 = 143.
  const unsigned grey = (299u * bgr[2] + 587u * bgr[1] + 114u * bgr[0] + 500u) / 1000u;
  return static_cast<std::uint8_t>(48 + grey * 3 / 8);
}

void Paint(std::uint8_t* bgr, TColor colour) {
  bgr[0] = static_cast<std::uint8_t>(colour >> 16);
  bgr[1] = static_cast<std::uint8_t>(colour >> 8);
  bgr[2] = static_cast<std::uint8_t>(colour);
}

}  // namespace

TBitmap ChangesPicture(const TBitmap& source, const TChangesMap& map) {
  TBitmap out;
  out.SetPixelFormat(TPixelFormat::pf24bit);
  out.SetWidth(source.Width());
  out.SetHeight(source.Height());
  for (int y = 0; y < source.Height(); ++y) {
    const std::uint8_t* from = source.ScanLine(y);
    std::uint8_t* to = out.ScanLine(y);
    for (int x = 0; x < source.Width(); ++x) to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = Dimmed(from + 3 * x);
  }
  const auto width = static_cast<std::uint32_t>(source.Width());
  for (const TCarrierMark& mark : map.Carriers()) {
    // Index counts from 1, row by row: with a width of 10, Index 25 becomes 24, which is row 2,
    // column 4. Marks beyond the last row are skipped, and width is tested first to avoid dividing
    // by zero.
    const std::uint32_t at = mark.Index - 1;
    if (width == 0 || at / width >= static_cast<std::uint32_t>(source.Height())) continue;
    Paint(out.ScanLine(static_cast<int>(at / width)) + 3 * (at % width),
          mark.Changed ? kChangedColour : kUnchangedColour);
  }
  return out;
}

TChangesCommand::TChangesCommand(TLastEncrypt& last, QMdiArea* area, QAction* action)
    : QObject(action), last_(last), area_(area), action_(action) {
  connect(action_, &QAction::triggered, this, &TChangesCommand::Show);
  connect(&last_, &TLastEncrypt::changed, this, [this] {
    map_.reset();
    UpdateAction();
  });
  connect(&last_.Session(), &TSession::commandStatesChanged, this, &TChangesCommand::UpdateAction);
  UpdateAction();
}

void TChangesCommand::UpdateAction() { action_->setEnabled(last_.Valid() && !last_.Session().PassRunning()); }

TChangesForm* TChangesCommand::Show() {
  // Show can also be called directly, so the enabled state is checked here as well.
  if (!action_->isEnabled()) return nullptr;
  TSession& session = last_.Session();
  const std::shared_ptr<const TBitmap> source = session.Picture(TPictureKind::Source);
  std::shared_ptr<const TBitmap> picture;
  try {
    // If MapChanges throws, map_ stays empty and the next Show tries again.
    if (!map_) map_ = MapChanges(*source, *session.Picture(TPictureKind::Embedded), last_.Carriers());
    picture = std::make_shared<const TBitmap>(ChangesPicture(*source, *map_));
  } catch (...) {
    // Pictures that do not match the ranking, or no memory for the map: said
    // in the status bar, and no window.
    session.Note("The changes could not be shown: " + ErrorText(std::current_exception()));
    return nullptr;
  }
  return OpenImageForm<TChangesForm>(area_, std::move(picture));
}

void AddChangesWindow(const TWorkbench& bench) {
  // The action is the command's parent and deletes it.
  new TChangesCommand(bench.Last, bench.Area, AddMenuCommand(bench.View, "ShowChanges", "Show &Changes"));
}

}  // namespace tessaly
