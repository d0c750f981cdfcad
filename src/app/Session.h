// The session between the windows and the engine: it owns the engine, its
// pictures and the three record lists, runs the passes, keeps the rules that
// enable the commands, and tells the windows what happened through signals.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "app/ListGate.h"

#include "engine/CryptEngine.h"
#include "records/RecordList.h"

namespace tessaly {

enum class TCommand { Encrypt, Decrypt };
class EPlatformError;
class TPixelInspector;

class TSession : public QObject, private IBusyIndicator {
  Q_OBJECT
 public:
  explicit TSession(QObject* parent = nullptr);
  ~TSession() override;

  const TCryptEngine& Engine() const { return *engine_; }
  TRecordList& UnsortList() { return unsort_; }
  TRecordList& SortList() { return sort_; }
  TRecordList& NewList() { return new_; }
  // The selected pixel and where its lines stand.
  TPixelInspector& Inspector() { return *inspector_; }

  // Reads a picture file into the engine's picture of that kind (Source,
  // Watermark or Embedded). On failure the kind holds an empty picture, as a
  // failed load leaves it, and the error is given as the user sees it.
  std::optional<QString> Load(TPictureKind kind, const QString& fileName);
  // Writes the marked picture; the error as the user sees it, or nothing.
  std::optional<QString> SaveMarked(const QString& fileName);
  // Writes a picture, as PNG for a name ending in .png and as BMP otherwise;
  // a name of a lossy format is refused. The error as the user sees it.
  std::optional<QString> SavePicture(const TBitmap& bitmap, const QString& fileName);

  // Why the command cannot run now, or nothing.
  std::optional<QString> Refusal(TCommand command) const;
  // Runs the command's pass on a worker thread while the windows keep
  // working, and returns when it is over: false when it ended on an error
  // (given through passFailed). Nothing happens while a pass runs.
  bool Run(TCommand command);
  // When the windows may read the record lists during a pass.
  TListGate& ListGate() { return gate_; }
  bool PassRunning() const { return passRunning_; }

  // The enabling rules: the state each command has now.
  bool EncryptEnabled() const { return !passRunning_ && encryptOn_; }
  bool DecryptEnabled() const { return !passRunning_ && decryptOn_; }
  bool SaveEnabled() const { return !passRunning_ && saveOn_; }
  bool LoadsEnabled() const { return !passRunning_; }

  // Whether writing fileName would replace the file the source picture was
  // loaded from (also through a link).
  bool IsSourceFile(const QString& fileName) const;

  // Asks the TransValue window to show itself (in front) or hide.
  void RequestValueWindow(bool shown) { emit valueWindowRequested(shown); }

  // How often the worker stops for the windows to show its progress and the
  // lists (about a frame; 0 gives them every chance, for tests that act in
  // the middle of a pass).
  void SetFrameInterval(qint64 ms) { frameMs_ = ms; }
  int ProgressPosition() const { return position_.load(std::memory_order_relaxed); }
  static constexpr int ProgressMax() { return 100; }

 signals:
  // A picture was loaded into the engine (the window of its kind opens).
  void pictureLoaded(tessaly::TPictureKind kind);
  // The engine's picture of that kind was replaced by a load (by an empty
  // one when the load failed).
  void pictureReplaced(tessaly::TPictureKind kind);
  // A note on a loaded picture, for the status bar.
  void note(const QString& text);
  void statusChanged(const QString& text);
  void passStarted(tessaly::TCommand command);
  void progressChanged(int position);
  // The lists changed: lines were added, or they were cleared or reordered.
  void listsChanged();
  void resultReady(tessaly::TCommand command, std::shared_ptr<const tessaly::TBitmap> bitmap);
  void passFinished(tessaly::TCommand command);
  void passFailed(tessaly::TCommand command, const QString& message);
  // An enabling rule may give another answer now.
  void commandStatesChanged();
  void valueWindowRequested(bool shown);

 private:
  // A source from a lossy format: a note that the marked picture must be
  // saved losslessly all the same.
  void NoteLossySource(const QString& fileName);
  void SetStatus(const std::string& text) override;
  void StepProgress() override;
  void ProcessMessages() override;
  void ResultReady(const TBitmap& bitmap) override;
  // Worker thread: the windows' turn, every frame.
  void Flush();
  // GUI thread: what the windows show of the pass so far.
  void ShowProgress();
  std::optional<QString> RunPass(TCommand command) noexcept;
  // Has the GUI thread run f (queued: in the order asked).
  void OnGuiThread(std::function<void()> f);

  TRecordList unsort_, sort_, new_;
  std::unique_ptr<TCryptEngine> engine_;
  TListGate gate_;
  TProgressPosition progress_;  // the worker's during a pass
  std::atomic<int> position_{0};
  TCommand running_ = TCommand::Encrypt;
  QElapsedTimer sinceFlush_;
  unsigned calls_ = 0;
  std::atomic<qint64> frameMs_ = 16;
  bool passRunning_ = false;
  bool encryptOn_ = false, decryptOn_ = false, saveOn_ = false;
  QString sourceFile_;
  std::unique_ptr<TPixelInspector> inspector_;
};

// The user's text of an error: the message, with a full stop where it ends
// in a character that sorts after ".".
QString ErrorText(const std::string& message);
// The same for an error, with the system's or the picture library's reason,
// when it has one, on a second line.
QString ErrorText(const EPlatformError& error);

}  // namespace tessaly
