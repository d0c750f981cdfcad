// The Report's "Detectability" part: the four steganalysis estimates per
// channel of the source and the marked picture of the last Encrypt, or else
// of the current window's picture (not of a map, nor of a bit plane shown
// in place of the picture). Worked out as a job of the session's runner
// (unseen: the Report says it is under way), one picture pair at a time, on
// pictures that are never changed (the engine and the windows replace
// theirs); the GUI thread only reads the result.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/FiguresText.h"
#include "analysis/Steganalysis.h"

class QMdiArea;

namespace tessaly {

class TLastEncrypt;

class TDetectability : public QObject {
  Q_OBJECT
 public:
  TDetectability(TLastEncrypt& last, QMdiArea* area, QObject* parent = nullptr);
  // Starts the work for the pictures to describe now, unless it is done or
  // under way; a later call starts what an earlier change asked for.
  void Request();
  // A heading, then one line per channel; a note while the work runs;
  // nothing without a picture.
  std::vector<TFigureLine> Lines() const;
  // The same figures as rows of a table, each a channel (and, after an
  // Encrypt, "source" or "marked"); none before they are worked out.
  struct TDetectRow {
    QString label;
    TStegoEstimates estimates;
  };
  std::vector<TDetectRow> Rows() const;

 signals:
  // Lines() changed, or the pictures to describe did.
  void changed();

 private:
  // Source and marked picture, or one picture alone (`marked` null).
  struct Pictures {
    std::shared_ptr<const TBitmap> picture, marked;
    QString name;
    bool operator==(const Pictures& other) const { return picture == other.picture && marked == other.marked; }
  };
  struct Estimates {
    Pictures of;
    TChannelEstimates picture, marked;
  };
  Pictures Wanted() const;
  void Finished(Estimates estimates);
  // Follows what the current window shows.
  void FollowWindow();

  TLastEncrypt& last_;
  QMdiArea* area_;
  std::optional<Pictures> running_;
  std::optional<Estimates> done_;
};

}  // namespace tessaly
