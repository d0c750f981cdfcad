/*
 * Filters the drag and drop events of one window and turns a dropped picture file into a load
 * command. A drag is judged only by whether it holds URLs and loads are enabled; at the drop,
 * Refusal examines the file itself. Its verdict, the path and the drop point are then queued for
 * Offer, which shows the reason or the menu and runs the chosen load.
 */
#include "app/shell/DropLoads.h"

#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "app/session/Session.h"
#include "app/shell/Dialogs.h"
#include "pictures/PictureFile.h"

namespace tessaly {

namespace {

// Matches Items() entry by entry: index 1, "Load as watermark", picks Watermark. Change the order
// or number of both together.
constexpr TPictureKind kKinds[] = {TPictureKind::Source, TPictureKind::Watermark, TPictureKind::Embedded};

bool LooksLikePicture(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(16);
  // A short file gives fewer than 16 bytes, so the size really read is passed along.
  return IsPictureStart(reinterpret_cast<const std::uint8_t*>(head.constData()), static_cast<std::size_t>(head.size()));
}

QString Formats() { return QString::fromStdString(ReadFormatNames()); }

}  // namespace

// As a child of target, the filter is deleted with it. dialogs and session are held by reference
// and must outlive it.
TDropLoads::TDropLoads(QWidget& target, IDialogs& dialogs, const TSession& session, TLoadCommand load)
    : QObject(&target), target_(target), dialogs_(dialogs), session_(session), load_(std::move(load)) {
  target.setAcceptDrops(true);
  target.installEventFilter(this);
}

QStringList TDropLoads::Items() { return {"Load as source", "Load as watermark", "Load as embbed picture"}; }

std::optional<QString> TDropLoads::Refusal(const QMimeData& data) {
  const QList<QUrl> urls = data.urls();
  if (urls.size() > 1) return QString("Drop one picture file at a time; nothing was loaded.");
  // isEmpty is tested before first(), which needs at least one entry.
  if (urls.isEmpty() || !urls.first().isLocalFile())
    return QString("Only a picture file (%1) can be dropped here; nothing was loaded.").arg(Formats());
  const QString path = urls.first().toLocalFile();
  const QFileInfo info(path);
  if (info.isDir()) return QString("%1 is a folder, not a picture file; nothing was loaded.").arg(path);
  // A pipe or a device is never opened: reading its first bytes could wait forever.
  if (!info.isFile() || !LooksLikePicture(path))
    return QString("%1 is not a %2 picture file; nothing was loaded.").arg(path, Formats());
  return std::nullopt;
}

bool TDropLoads::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &target_) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Taken while the load commands are enabled.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (drag->mimeData()->hasUrls() && session_.LoadsEnabled())
        drag->acceptProposedAction();
      else
        drag->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      drop->acceptProposedAction();
      // The menu or the message comes once the drop is over, so the program
      // the file came from is not kept waiting.
      std::optional<QString> refusal = Refusal(*drop->mimeData());
      // What Offer needs is copied out here, since the event and its mime data do not outlive the
      // drop.
      const QString path = refusal ? QString() : drop->mimeData()->urls().first().toLocalFile();
      const QPoint at = target_.mapToGlobal(drop->position().toPoint());
      // With this as the context object, the queued call is dropped if the filter is destroyed
      // first.
      QMetaObject::invokeMethod(
          this, [this, refusal, path, at] { Offer(refusal, path, at); }, Qt::QueuedConnection);
      return true;
    }
    default:
      return false;
  }
}

void TDropLoads::Offer(const std::optional<QString>& refusal, const QString& path, const QPoint& at) {
  if (refusal) {
    dialogs_.ShowMessage(&target_, *refusal);
    return;
  }
  const std::optional<int> chosen = dialogs_.ChooseItem(&target_, at, Items());
  // The bounds check keeps an index from any IDialogs implementation inside kKinds; no choice
  // loads nothing.
  if (chosen && *chosen >= 0 && *chosen < static_cast<int>(std::size(kKinds))) load_(kKinds[*chosen], path);
}

}  // namespace tessaly
