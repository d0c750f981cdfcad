// The session between the windows and the engine: it owns the engine, its
// pictures and the three record lists, has the passes run (TPassRunner),
// keeps the rules that enable the commands, and tells the windows what
// happened through signals. While a pass runs, the engine is the pass's: the
// session refuses whatever would change it, and the windows see the pictures
// as they were when the pass began (Picture()).
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <exception>
#include <memory>
#include <optional>

#include "app/session/JobRunner.h"
#include "app/session/PassRunner.h"
#include "engine/CryptEngine.h"
#include "records/RecordList.h"

namespace tessaly {

enum class TCommand { Encrypt, Decrypt };
class EPlatformError;
class TPixelInspector;

class TSession : public QObject {
  Q_OBJECT
 public:
  explicit TSession(QObject* parent = nullptr);
  // A pass still running is given up.
  ~TSession() override;

  // The engine, for reading while no pass runs; the windows read the
  // pictures through Picture().
  const TCryptEngine& Engine() const { return *engine_; }
  // The engine's picture of that kind, or null before the first one; during
  // a pass, as it was when the pass began. Changed only on the GUI thread.
  std::shared_ptr<const TBitmap> Picture(TPictureKind kind) const { return pictures_[static_cast<std::size_t>(kind)]; }
  TRecordList& UnsortList() { return unsort_; }
  TRecordList& SortList() { return sort_; }
  TRecordList& NewList() { return new_; }
  // The selected pixel and where its lines stand.
  TPixelInspector& Inspector() { return *inspector_; }

  // Reads a picture file (BMP, PNG, JPEG, TIFF or WebP) into the engine's
  // picture of that kind (Source, Watermark or Embedded). On failure the kind
  // holds an empty picture, as a failed load leaves it, and the error is
  // given as the user sees it. Refused, the engine untouched, while a pass runs.
  std::optional<QString> Load(TPictureKind kind, const QString& fileName);
  // Makes a picture of the windows' the source, as loading it from a file
  // would (it has no file: Save never asks about replacing it). Refused
  // while a pass runs; a copy that fails for memory leaves the source as it was.
  std::optional<QString> UseAsSource(const TBitmap& picture);
  // Writes the marked picture; the error as the user sees it, or nothing.
  // Refused while a pass runs.
  std::optional<QString> SaveMarked(const QString& fileName);
  // Writes a picture in the format its name's extension names (BMP, PNG,
  // TIFF or WebP; BMP for a name without one of these); the name of a format
  // that loses detail, such as JPEG, is refused. The error as the user sees it.
  // Once written, a note says what was written and what the format left out.
  std::optional<QString> SavePicture(const TBitmap& bitmap, const QString& fileName);

  // Why the command cannot start now (a pass runs, or the engine refuses its
  // pictures), or nothing.
  std::optional<QString> Refusal(TCommand command) const;
  // Starts the command's pass on a worker thread and returns at once; the
  // windows keep working, and passFinished or passFailed tells its end.
  // False, and nothing happens, when Refusal gives a reason.
  bool Start(TCommand command);
  // When the windows may read the record lists during a pass.
  TListGate& ListGate() { return runner_.Gate(); }
  bool PassRunning() const { return runner_.Busy(); }

  // The enabling rules: the state each command has now.
  bool EncryptEnabled() const { return !PassRunning() && encryptOn_; }
  bool DecryptEnabled() const { return !PassRunning() && decryptOn_; }
  bool SaveEnabled() const { return !PassRunning() && saveOn_; }
  bool LoadsEnabled() const { return !PassRunning(); }

  // The file the source picture was loaded from ("" before one was).
  QString SourceFile() const { return sourceFile_; }
  // Whether writing fileName would replace the file the source picture was
  // loaded from (also through a link).
  bool IsSourceFile(const QString& fileName) const;

  // A text for the status bar, from a command of the windows.
  void Note(const QString& text) { emit note(text); }

  // Asks the TransValue window to show itself (in front) or hide.
  void RequestValueWindow(bool shown) { emit valueWindowRequested(shown); }

  // How often the worker stops for the windows to show its progress and the
  // lists (about a frame; 0 gives them every chance, for tests that act in
  // the middle of a pass).
  void SetFrameInterval(qint64 ms) { runner_.SetFrameInterval(ms); }
  int ProgressPosition() const { return runner_.Position(); }
  // The one runner of the windows' background work (the passes among it).
  TJobRunner& Jobs() { return jobs_; }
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
  // The pass has ended, the lists and pictures are the windows' again.
  void passFinished(tessaly::TCommand command);
  void passFailed(tessaly::TCommand command, const QString& message);
  // An enabling rule may give another answer now.
  void commandStatesChanged();
  void valueWindowRequested(bool shown);

 private:
  // A source from a lossy format: a note that the marked picture must be
  // saved losslessly all the same.
  void NoteLossySource(TPictureFormat format);
  // The engine's picture of that kind replaced, the windows told.
  void Store(TPictureKind kind, TBitmap bitmap);
  // A watermark that is not grey, or that Encrypt will refuse for its size.
  void NoteWatermark();
  void PassEnded(const std::optional<QString>& error);
  // The windows' copies of the engine's pictures, taken while no pass runs.
  void TakePictures();

  TRecordList unsort_, sort_, new_;
  // Before the pass runner, whose passes are its jobs.
  TJobRunner jobs_;
  // Before the engine, which reports to it; stopped before the engine goes.
  TPassRunner runner_;
  std::unique_ptr<TCryptEngine> engine_;
  std::array<std::shared_ptr<const TBitmap>, 4> pictures_;
  TCommand running_ = TCommand::Encrypt;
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
// "Out of memory.", from static data: for where allocating has just failed.
QString OutOfMemoryText() noexcept;
// The one text of a caught failure as the error display shows it, from the
// operations' one reading of it (FailureOf): a platform error's as above, a
// refusal's own, "Out of memory." (also when making the text runs out of
// memory), and otherwise the internal error's own text with its full stop
// ("Internal error." for what is not a std::exception). Safe in a catch
// block: nothing escapes it.
QString ErrorText(const std::exception_ptr& error) noexcept;

}  // namespace tessaly
