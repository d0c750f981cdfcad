// Picture files dropped on the main window: a small menu at the drop point
// offers the three loads, each run as its menu command runs it.
#pragma once

#include <QObject>
#include <QStringList>
#include <optional>

class QMimeData;
class QPoint;

namespace tessaly {

class TFormCrypt;

class TDropLoads : public QObject {
  Q_OBJECT
 public:
  explicit TDropLoads(TFormCrypt& main);

  // The loads the menu offers, in its order.
  static QStringList Items();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Why the dropped data cannot be loaded, or nothing.
  static std::optional<QString> Refusal(const QMimeData& data);
  // The message of a refusal, or the menu of loads for the file.
  void Offer(const std::optional<QString>& refusal, const QString& path, const QPoint& at);

  TFormCrypt& main_;
};

}  // namespace tessaly
