// Picture files dropped on the main window: a small menu at the drop point
// offers the three loads, each run as its menu command runs it.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

#include "engine/CryptEngine.h"

class QMimeData;
class QPoint;

namespace tessaly {

class IDialogs;
class TSession;

class TDropLoads : public QObject {
  Q_OBJECT
 public:
  // Runs a load of the file as the menu command of that kind does.
  using TLoadCommand = std::function<void(TPictureKind kind, const QString& file)>;

  // target: the window files are dropped on.
  TDropLoads(QWidget& target, IDialogs& dialogs, const TSession& session, TLoadCommand load);

  // The loads the menu offers, in its order.
  static QStringList Items();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Why the dropped data cannot be loaded, or nothing.
  static std::optional<QString> Refusal(const QMimeData& data);
  // The message of a refusal, or the menu of loads for the file.
  void Offer(const std::optional<QString>& refusal, const QString& path, const QPoint& at);

  QWidget& target_;
  IDialogs& dialogs_;
  const TSession& session_;
  TLoadCommand load_;
};

}  // namespace tessaly
