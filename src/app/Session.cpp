#include "app/Session.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <system_error>
#include <thread>

#include "app/Inspector.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

std::string LocalPath(const QString& file) { return QFile::encodeName(file).toStdString(); }

}  // namespace

QString ErrorText(const std::string& message) { return QString::fromStdString(DisplayText(message)); }

QString ErrorText(const EPlatformError& error) {
  QString text = ErrorText(error.Message());
  if (!error.Reason().empty()) text += "\n" + QString::fromStdString(error.Reason());
  return text;
}

TSession::TSession(QObject* parent)
    : QObject(parent), engine_(std::make_unique<TCryptEngine>(unsort_, sort_, new_, static_cast<IBusyIndicator&>(*this))) {
  inspector_ = std::make_unique<TPixelInspector>(unsort_, sort_, new_);
  connect(this, &TSession::passStarted, inspector_.get(), [this] {
    const TBitmap* source = engine_->Source();
    inspector_->ListsEmptied(source ? source->Width() : 0, source ? source->Height() : 0);
  });
  connect(this, &TSession::passFinished, inspector_.get(), [this](TCommand command) {
    inspector_->ListsFilled(command == TCommand::Encrypt ? TListsHold::Encrypt : TListsHold::Decrypt);
  });
}

TSession::~TSession() = default;

std::optional<QString> TSession::Load(TPictureKind kind, const QString& fileName) {
  if (passRunning_) return std::nullopt;
  const auto store = [&](TBitmap bitmap) {
    switch (kind) {
      case TPictureKind::Source: engine_->SetSource(std::move(bitmap)); break;
      case TPictureKind::Watermark: engine_->SetWatermark(std::move(bitmap)); break;
      default: engine_->SetEmbedded(std::move(bitmap)); break;
    }
    emit pictureReplaced(kind);
  };
  try {
    TBitmap bitmap;
    try {
      GuardMemory([&] { bitmap.LoadFromFile(LocalPath(fileName)); });
    } catch (const EPlatformError&) {
      store(TBitmap());  // a failed load leaves an empty picture of its kind
      throw;
    }
    store(std::move(bitmap));
  } catch (const EPlatformError& e) {
    return ErrorText(e);
  }
  if (kind == TPictureKind::Source) sourceFile_ = fileName;
  emit pictureLoaded(kind);
  if (kind == TPictureKind::Source) NoteLossySource(fileName);
  // Loading a watermark readies Encrypt, loading a marked picture Decrypt.
  if (kind == TPictureKind::Watermark) {
    encryptOn_ = true;
    decryptOn_ = false;
    if (!engine_->WatermarkIsGrey()) emit note(QString::fromUtf8(kNotGreyNote));
  } else if (kind == TPictureKind::Embedded) {
    encryptOn_ = false;
    decryptOn_ = true;
  }
  emit commandStatesChanged();
  return std::nullopt;
}

void TSession::NoteLossySource(const QString& fileName) {
  try {
    const std::string text = LossySourceNote(PictureFileFormat(LocalPath(fileName)));
    if (!text.empty()) emit note(QString::fromStdString(text));
  } catch (const EPlatformError&) {
    // Loaded a moment ago: a file gone since needs no note.
  }
}

bool TSession::IsSourceFile(const QString& fileName) const {
  if (sourceFile_.isEmpty()) return false;
  struct stat a{}, b{};
  return ::stat(LocalPath(sourceFile_).c_str(), &a) == 0 && ::stat(LocalPath(fileName).c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::optional<QString> TSession::SaveMarked(const QString& fileName) {
  if (passRunning_ || !engine_->Embedded()) return std::nullopt;
  return SavePicture(*engine_->Embedded(), fileName);
}

std::optional<QString> TSession::SavePicture(const TBitmap& bitmap, const QString& fileName) {
  // A lossy format would destroy the hidden bits: refused before anything is written.
  if (const std::optional<std::string> why = WhyNotWritable(LocalPath(fileName)))
    return QString::fromStdString(*why);
  try {
    GuardMemory([&] { bitmap.SaveToFile(LocalPath(fileName)); });
  } catch (const EPlatformError& e) {
    return ErrorText(e);
  }
  return std::nullopt;
}

std::optional<QString> TSession::Refusal(TCommand command) const {
  const std::optional<std::string> refusal =
      command == TCommand::Encrypt ? engine_->EncryptRefusal() : engine_->DecryptRefusal();
  if (!refusal) return std::nullopt;
  return QString::fromStdString(*refusal);
}

bool TSession::Run(TCommand command) {
  if (passRunning_ || Refusal(command)) return false;
  passRunning_ = true;
  running_ = command;
  emit commandStatesChanged();
  emit passStarted(command);
  // The windows get their first turn a frame after the pass begins: a pass
  // shorter than that runs without stopping.
  sinceFlush_.start();
  calls_ = 0;
  std::optional<QString> error;
  bool done = false;  // the GUI thread's
  gate_.Start();
  try {
    std::thread worker([&] {
      error = RunPass(command);
      gate_.Finish();
      // Queued last: the windows have seen all the pass asked of them.
      OnGuiThread([&done] { done = true; });
    });
    // The windows work while the pass runs.
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
  } catch (const std::system_error&) {
    gate_.Finish();
    error = ErrorText("Out of memory");  // no thread to run it on
  }
  progress_.Position = position_.load();
  passRunning_ = false;
  // Save writes the picture of the last Encrypt that ran to its end; a Decrypt
  // that ran to its end disables it, and a failed Encrypt leaves no picture to write.
  if (command == TCommand::Encrypt) saveOn_ = !error;
  else if (!error) saveOn_ = false;
  emit progressChanged(progress_.Position);
  emit listsChanged();
  emit commandStatesChanged();
  if (error) emit passFailed(command, *error);
  else emit passFinished(command);
  return !error;
}

std::optional<QString> TSession::RunPass(TCommand command) noexcept {
  try {
    if (command == TCommand::Encrypt) engine_->Encrypt();
    else engine_->Decrypt();
  } catch (const EPlatformError& e) {
    return ErrorText(e.Message());
  } catch (const ERefused& e) {
    return QString::fromStdString(e.Message());
  } catch (const std::exception& e) {
    return ErrorText(e.what());
  } catch (...) {
    return ErrorText("Out of memory");
  }
  return std::nullopt;
}

void TSession::OnGuiThread(std::function<void()> f) {
  QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void TSession::SetStatus(const std::string& text) {
  OnGuiThread([this, status = QString::fromStdString(text)] { emit statusChanged(status); });
  // The text of a stage is seen before its work starts: the windows get a
  // turn now when they have not had one for a frame.
  if (sinceFlush_.elapsed() >= frameMs_.load(std::memory_order_relaxed)) Flush();
}

void TSession::StepProgress() {
  progress_.Step();
  position_.store(progress_.Position, std::memory_order_relaxed);
  ProcessMessages();
}

void TSession::ProcessMessages() {
  // Called once per row or record: look at the clock only now and then.
  gate_.Checkpoint();
  if ((++calls_ & 63) != 0) return;
  if (sinceFlush_.elapsed() >= frameMs_.load(std::memory_order_relaxed)) Flush();
}

void TSession::Flush() {
  // The worker stands still while the windows take in the lists.
  gate_.Turn([this] {
    OnGuiThread([this] {
      ShowProgress();
      gate_.EndTurn();
    });
  });
  sinceFlush_.start();
}

void TSession::ShowProgress() {
  emit progressChanged(position_.load(std::memory_order_relaxed));
  emit listsChanged();
  // The lists are painted now, while the worker waits.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSession::ResultReady(const TBitmap& bitmap) {
  const TPictureKind kind = running_ == TCommand::Encrypt ? TPictureKind::Embedded : TPictureKind::Extracted;
  std::shared_ptr<const TBitmap> shared = engine_->SharedPicture(kind);
  if (shared.get() != &bitmap) shared = std::make_shared<const TBitmap>(bitmap);
  OnGuiThread([this, command = running_, shared] { emit resultReady(command, shared); });
}

}  // namespace tessaly
