/*
 * Runs the Qt dialogs behind the IDialogs interface and turns each outcome into a plain value. The
 * picture, text and other file dialogs go through RunFileDialog, differing in mode, filter and
 * suffix, while the plain and error messages share Box. Where an answer is optional, cancelling
 * gives nullopt, so a caller can tell it from a real answer.
 */
#include "app/shell/Dialogs.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include "pictures/PictureFile.h"

namespace tessaly {

namespace {

const char* const kTitle = "Tessaly";

// The picture format table's filters; the first is the dialog's default.
QString Filters(const std::vector<std::string>& filters) {
  QStringList list;
  for (const std::string& f : filters) list << QString::fromStdString(f);
  // Qt splits a filter list at ";;", so two filters are passed as "A (*.a);;B (*.b)".
  return list.join(";;");
}

std::optional<QString> RunFileDialog(QWidget* parent, const QString& proposed, QFileDialog::AcceptMode mode,
                                     const QString& filter, const QString& suffix = "bmp") {
  QFileDialog dialog(parent, QString(), proposed, filter);
  dialog.setAcceptMode(mode);
  // A name typed without an extension when saving gets this one: "cat" becomes "cat.bmp" with the
  // default suffix.
  dialog.setDefaultSuffix(suffix);
  if (mode == QFileDialog::AcceptSave) {
    // The dialog's own question would come on top of the one a caller asks through AllowReplace or
    // Confirm.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    // A typed name that does not exist is taken; loading it then fails.
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  if (!proposed.isEmpty()) dialog.selectFile(proposed);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

void Box(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
  QMessageBox box(icon, kTitle, text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace

std::optional<QString> QtDialogs::OpenPicture(QWidget* parent, const QString& proposed) {
  return RunFileDialog(parent, proposed, QFileDialog::AcceptOpen, Filters(OpenPictureFilters()));
}

std::optional<QString> QtDialogs::SavePicture(QWidget* parent, const QString& proposed) {
  return RunFileDialog(parent, proposed, QFileDialog::AcceptSave, Filters(SavePictureFilters()));
}

void QtDialogs::ShowMessage(QWidget* parent, const QString& text) { Box(parent, text, QMessageBox::NoIcon); }

bool QtDialogs::Confirm(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::Yes | QMessageBox::No, parent);
  // Pressing Enter at once must not agree to anything. Below, every result but Yes, closing the
  // box included, counts as No.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void QtDialogs::ShowError(QWidget* parent, const QString& text) { Box(parent, text, QMessageBox::Critical); }

std::optional<QString> QtDialogs::SaveText(QWidget* parent, const QString& proposed) {
  return RunFileDialog(parent, proposed, QFileDialog::AcceptSave, "Text files (*.txt)", "txt");
}

std::optional<QString> QtDialogs::SaveFile(QWidget* parent, const QString& proposed, const QString& filter,
                                           const QString& suffix) {
  return RunFileDialog(parent, proposed, QFileDialog::AcceptSave, filter, suffix);
}

std::optional<int> QtDialogs::AskNumber(QWidget* parent, const QString& title, const QString& label, int value, int min,
                                        int max) {
  // QInputDialog fixes its size to its contents, which cuts a longer title.
  QDialog dialog(parent);
  dialog.setWindowTitle(title);
  auto* number = new QSpinBox(&dialog);
  // The range must come before the value: a new spin box holds 0 to 99, so a value of 500 set
  // first would be cut to 99.
  number->setRange(min, max);
  number->setValue(value);
  number->selectAll();
  QDialogButtonBox* buttons = OkCancelButtons(dialog);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(label, &dialog));
  layout->addWidget(number);
  layout->addWidget(buttons);
  // The window system's title font is often bold; the room beside the title
  // (icon, buttons) is a guess on the generous side.
  QFont titleFont = dialog.font();
  titleFont.setBold(true);
  constexpr int kTitleBarRoom = 160;
  // A title 300 pixels wide in bold gives a minimum width of 460.
  dialog.setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarRoom);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The spin box belongs to dialog, so its value is copied out before dialog goes out of scope.
  return number->value();
}

void QtDialogs::ShowAbout(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::about(parent, title, text);
}

bool AllowReplace(IDialogs& dialogs, QWidget* parent, const QString& file) {
  // A new file needs no question, so Confirm is not called for it.
  if (!QFileInfo::exists(file)) return true;
  return dialogs.Confirm(parent, "The file " + file + " already exists. Replace it?");
}

std::optional<int> QtDialogs::ChooseItem(QWidget* parent, const QPoint& at, const QStringList& items) {
  QMenu menu(parent);
  // Each action carries its index, so choosing the second item gives 1, and items with equal texts
  // stay distinct.
  for (int i = 0; i < items.size(); ++i) menu.addAction(items[i])->setData(i);
  const QAction* chosen = menu.exec(at);
  if (!chosen) return std::nullopt;
  return chosen->data().toInt();
}

QDialogButtonBox* OkCancelButtons(QDialog& dialog) {
  // The dialog owns the button box, so callers must not delete it. The box only emits signals:
  // without the two connections OK and Cancel would not end the dialog.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

}  // namespace tessaly
