/*
 * Shows the bitmap file dialogs and the message boxes as modal Qt widgets. Opening and saving
 * share RunFileDialog and differ only in its mode, and the two one-button boxes share Box. Each
 * call blocks until the user answers, while events go on being handled.
 */
#include "app/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tessaly {

namespace {

const char* const kTitle = "Tessaly";
const char* const kFilter = "Bitmaps (*.bmp)";

std::optional<QString> RunFileDialog(QWidget* parent, const QString& proposed, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, QString(), proposed, kFilter);
  dialog.setAcceptMode(mode);
  // A name typed without an extension gets this one: "mark" becomes "mark.bmp".
  dialog.setDefaultSuffix("bmp");
  if (mode == QFileDialog::AcceptSave) {
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    // A typed name that does not exist is taken; loading it then fails.
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  if (!proposed.isEmpty()) dialog.selectFile(proposed);
  // Cancelling gives nothing rather than an empty name, so callers need to test only the optional.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

void Box(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
  QMessageBox box(icon, kTitle, text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace

std::optional<QString> QtDialogs::OpenPicture(QWidget* parent, const QString& proposed) {
  return RunFileDialog(parent, proposed, QFileDialog::AcceptOpen);
}

std::optional<QString> QtDialogs::SavePicture(QWidget* parent, const QString& proposed) {
  return RunFileDialog(parent, proposed, QFileDialog::AcceptSave);
}

void QtDialogs::ShowMessage(QWidget* parent, const QString& text) { Box(parent, text, QMessageBox::NoIcon); }

bool QtDialogs::Confirm(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::Yes | QMessageBox::No, parent);
  // Enter, Escape and closing the box all come out as No; true needs a deliberate Yes.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void QtDialogs::ShowError(QWidget* parent, const QString& text) { Box(parent, text, QMessageBox::Critical); }

}  // namespace tessaly
