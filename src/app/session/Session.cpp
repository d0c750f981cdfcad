/*
 * Stands between the windows and the engine on the GUI thread. A load goes through Store, which
 * hands the bitmap to the engine, refreshes pictures_ and then signals. A command goes through
 * Refusal and Start to the runner, whose worker calls the engine; the runner's signals come back
 * here, get the command from running_ where the windows need it, and end in PassEnded. Because
 * pictures_ is refreshed by Store and PassEnded alone, a running pass never changes what Picture()
 * gives.
 */
#include "app/session/Session.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <new>

#include "app/inspect/PixelInspector.h"
#include "engine/Capacity.h"
#include "operations/Failure.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

std::string LocalPath(const QString& file) { return QFile::encodeName(file).toStdString(); }

}  // namespace

QString ErrorText(const std::string& message) { return QString::fromStdString(DisplayText(message)); }

// Only the message goes through DisplayText; the reason is added as it stands.
QString ErrorText(const EPlatformError& error) {
  QString text = ErrorText(error.Message());
  if (!error.Reason().empty()) text += "\n" + QString::fromStdString(error.Reason());
  return text;
}

QString OutOfMemoryText() noexcept { return QStringLiteral("Out of memory."); }

QString ErrorText(const std::exception_ptr& error) noexcept {
  try {
    const TFailure failure = FailureOf(error);
    switch (failure.Kind) {
      case TFailure::TKind::Refused:
        return QString::fromStdString(failure.Message);
      case TFailure::TKind::OutOfMemory:
        return OutOfMemoryText();
      case TFailure::TKind::System: {
        // The error display's form: the message, the system's reason below it.
        QString text = QString::fromStdString(failure.Message);
        if (!failure.Reason.empty()) text += "\n" + QString::fromStdString(failure.Reason);
        return text;
      }
      default:
        return ErrorText(failure.Message);
    }
  } catch (...) {
    // Building the text allocates as well, and an exception leaving a noexcept function would end
    // the program.
    return OutOfMemoryText();
  }
}

TSession::TSession(QObject* parent)
    : QObject(parent),
      runner_(jobs_),
      engine_(std::make_unique<TCryptEngine>(unsort_, sort_, new_, runner_.Indicator())) {
  // Made and connected before any window can connect, so on passStarted and passFinished the
  // inspector's slots run ahead of the windows' direct ones.
  inspector_ = std::make_unique<TPixelInspector>(unsort_, sort_, new_);
  connect(&runner_, &TPassRunner::started, this, [this] {
    emit commandStatesChanged();
    emit passStarted(running_);
  });
  connect(&runner_, &TPassRunner::statusChanged, this, &TSession::statusChanged);
  connect(&runner_, &TPassRunner::progressChanged, this, &TSession::progressChanged);
  connect(&runner_, &TPassRunner::listsChanged, this, &TSession::listsChanged);
  // The runner does not know which command it runs. Its results are queued ahead of its end event,
  // so running_ still names their pass here.
  connect(&runner_, &TPassRunner::resultReady, this,
          [this](std::shared_ptr<const TBitmap> bitmap) { emit resultReady(running_, std::move(bitmap)); });
  connect(&runner_, &TPassRunner::finished, this, &TSession::PassEnded);
  connect(this, &TSession::passStarted, inspector_.get(), [this] {
    // The temporary shared_ptr goes at once; the entry in pictures_ keeps the bitmap alive for the
    // reads below.
    const TBitmap* source = Picture(TPictureKind::Source).get();
    inspector_->ListsEmptied(source ? source->Width() : 0, source ? source->Height() : 0);
  });
  connect(this, &TSession::passFinished, inspector_.get(), [this](TCommand command) {
    inspector_->ListsFilled(command == TCommand::Encrypt ? TListsHold::Encrypt : TListsHold::Decrypt);
  });
}

// Members are destroyed in reverse order, inspector_ and engine_ before runner_, so the worker
// that uses the engine must have ended before that begins.
TSession::~TSession() { runner_.Stop(); }

namespace {

// Said when a load or a save is asked for while a pass runs (the commands
// are disabled then; a drop or a script may still ask).
constexpr const char* kPassRuns = "Encrypt or Decrypt is running; wait until it has finished.";

}  // namespace

std::optional<QString> TSession::Load(TPictureKind kind, const QString& fileName) {
  if (PassRunning()) return QString(kPassRuns);
  TPictureFormat format = TPictureFormat::Bmp;
  try {
    TBitmap bitmap;
    try {
      GuardMemory([&] { format = bitmap.LoadFromFile(LocalPath(fileName)); });
    } catch (const EPlatformError&) {
      // Rethrown after storing, so that the outer catch makes the text for a failed load and for a
      // failure in Store alike.
      Store(kind, TBitmap());  // a failed load leaves an empty picture of its kind
      throw;
    }
    Store(kind, std::move(bitmap));
  } catch (const EPlatformError& e) {
    return ErrorText(e);
  }
  // Set after Store: a slot on pictureReplaced still reads the previous name from SourceFile(),
  // one on pictureLoaded the new one.
  if (kind == TPictureKind::Source) sourceFile_ = fileName;
  emit pictureLoaded(kind);
  if (kind == TPictureKind::Source) NoteLossySource(format);
  // Loading a watermark readies Encrypt, loading a marked picture Decrypt.
  if (kind == TPictureKind::Watermark) {
    // Loading a source changes neither flag.
    encryptOn_ = true;
    decryptOn_ = false;
    NoteWatermark();
  } else if (kind == TPictureKind::Embedded) {
    encryptOn_ = false;
    decryptOn_ = true;
  }
  emit commandStatesChanged();
  return std::nullopt;
}

void TSession::Store(TPictureKind kind, TBitmap bitmap) {
  switch (kind) {
    case TPictureKind::Source:
      engine_->SetSource(std::move(bitmap));
      break;
    case TPictureKind::Watermark:
      engine_->SetWatermark(std::move(bitmap));
      break;
    default:
      engine_->SetEmbedded(std::move(bitmap));
      break;
  }
  // Before the signal, so that its slots already find the new picture through Picture().
  TakePictures();
  emit pictureReplaced(kind);
}

std::optional<QString> TSession::UseAsSource(const TBitmap& picture) {
  if (PassRunning()) return QString(kPassRuns);
  TBitmap copy;
  try {
    // Copied before the engine is touched: a failure returns with the old source still in place.
    GuardMemory([&] { copy = picture; });
  } catch (const EPlatformError& e) {
    return ErrorText(e);
  }
  Store(TPictureKind::Source, std::move(copy));
  sourceFile_.clear();
  emit pictureLoaded(TPictureKind::Source);
  emit commandStatesChanged();
  return std::nullopt;
}

void TSession::NoteLossySource(TPictureFormat format) {
  const std::string text = LossySourceNote(format);
  if (!text.empty()) emit note(QString::fromStdString(text));
}

// Needs a stored watermark, as it dereferences the engine's; Load calls it after Store. Both
// remarks go out as one note, so a watermark that is not grey and has a refused size gets both in
// a single text.
void TSession::NoteWatermark() {
  QStringList notes;
  if (!engine_->WatermarkIsGrey()) notes << QString::fromUtf8(kNotGreyNote);
  // Loaded all the same: Encrypt gives the refusal, this says it now.
  const TBitmap& watermark = *engine_->Watermark();
  if (const std::optional<std::string> refusal = WatermarkSizeRefusal(watermark.Width(), watermark.Height()))
    notes << "Encrypt will refuse it. " + QString::fromStdString(*refusal);
  if (!notes.isEmpty()) emit note(notes.join(' '));
}

// Compares device and inode, not names, so two paths to one file match. False when either file
// cannot be found, as for a name not yet written.
bool TSession::IsSourceFile(const QString& fileName) const {
  if (sourceFile_.isEmpty()) return false;
  struct stat a = {};
  struct stat b = {};
  return ::stat(LocalPath(sourceFile_).c_str(), &a) == 0 && ::stat(LocalPath(fileName).c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::optional<QString> TSession::SaveMarked(const QString& fileName) {
  if (PassRunning()) return QString(kPassRuns);
  const std::shared_ptr<const TBitmap> marked = Picture(TPictureKind::Embedded);
  // Nothing to write before the first marked picture: this returns the same as a save that worked,
  // but no note is emitted.
  if (!marked) return std::nullopt;
  return SavePicture(*marked, fileName);
}

// Does not ask PassRunning, unlike SaveMarked: it works on the caller's bitmap and leaves the
// engine alone.
std::optional<QString> TSession::SavePicture(const TBitmap& bitmap, const QString& fileName) {
  // A lossy format would destroy the hidden bits: refused before anything is written.
  if (const std::optional<std::string> why = WhyNotWritable(LocalPath(fileName))) return QString::fromStdString(*why);
  try {
    GuardMemory([&] { bitmap.SaveToFile(LocalPath(fileName)); });
  } catch (const EPlatformError& e) {
    return ErrorText(e);
  }
  QString text =
      QString("Saved %1, %2 \u00d7 %3").arg(QFileInfo(fileName).fileName()).arg(bitmap.Width()).arg(bitmap.Height());
  if (const std::string left = MetadataLeftOutNote(bitmap, LocalPath(fileName)); !left.empty())
    text += ". " + QString::fromStdString(left);
  emit note(text);
  return std::nullopt;
}

std::optional<QString> TSession::Refusal(TCommand command) const {
  // Asked first, because the engine must not be read while the worker is using it.
  if (PassRunning()) return QString(kPassRuns);
  const std::optional<std::string> refusal =
      command == TCommand::Encrypt ? engine_->EncryptRefusal() : engine_->DecryptRefusal();
  if (!refusal) return std::nullopt;
  return QString::fromStdString(*refusal);
}

bool TSession::Start(TCommand command) {
  if (Refusal(command)) return false;
  // Set before the runner starts, which emits started from within its Start, and that slot passes
  // running_ on. Refusal has ruled out a running pass whose command this would overwrite.
  running_ = command;
  const TPictureKind result = command == TCommand::Encrypt ? TPictureKind::Embedded : TPictureKind::Extracted;
  TCryptEngine& engine = *engine_;
  return runner_.Start([&engine, command] { command == TCommand::Encrypt ? engine.Encrypt() : engine.Decrypt(); },
                       [&engine, result](const TBitmap& bitmap) {
                         // Runs on the worker. When the announced bitmap is the engine's own
                         // shared picture, the windows share it without a copy; any other is
                         // copied, as the reference need not outlive this call.
                         std::shared_ptr<const TBitmap> shared = engine.SharedPicture(result);
                         if (shared.get() != &bitmap) shared = std::make_shared<const TBitmap>(bitmap);
                         return shared;
                       });
}

// The runner clears its busy flag before emitting finished, so slots called from here see the
// commands' new states. A failed Decrypt leaves saveOn_ as it was.
void TSession::PassEnded(const std::optional<QString>& error) {
  TakePictures();
  // Save writes the picture of the last Encrypt that ran to its end; a Decrypt
  // that ran to its end disables it, and a failed Encrypt leaves no picture to write.
  if (running_ == TCommand::Encrypt)
    saveOn_ = !error;
  else if (!error)
    saveOn_ = false;
  // The runner reports progress and lists only at the windows' turns: a pass shorter than a frame
  // may have had none, and a longer one has moved on since its last.
  emit progressChanged(runner_.Position());
  emit listsChanged();
  emit commandStatesChanged();
  if (error)
    emit passFailed(running_, *error);
  else
    emit passFinished(running_);
}

void TSession::TakePictures() {
  // The kind is the array index, so these four must have the values 0 to 3.
  for (TPictureKind kind :
       {TPictureKind::Source, TPictureKind::Watermark, TPictureKind::Embedded, TPictureKind::Extracted})
    pictures_[static_cast<std::size_t>(kind)] = engine_->SharedPicture(kind);
}

}  // namespace tessaly
