// The file dialogs and message boxes the main window uses, behind an
// interface so that tests can choose files and read the messages.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace tessaly {

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // The open picture dialog: proposes `proposed`; nothing when cancelled.
  virtual std::optional<QString> OpenPicture(QWidget* parent, const QString& proposed) = 0;
  // The save picture dialog; replaces an existing file without asking.
  virtual std::optional<QString> SavePicture(QWidget* parent, const QString& proposed) = 0;
  // A plain message box: no icon, one OK button.
  virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool Confirm(QWidget* parent, const QString& text) = 0;
  // The error display: stop icon, one OK button; text already as shown.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
};

class QtDialogs : public IDialogs {
 public:
  std::optional<QString> OpenPicture(QWidget* parent, const QString& proposed) override;
  std::optional<QString> SavePicture(QWidget* parent, const QString& proposed) override;
  void ShowMessage(QWidget* parent, const QString& text) override;
  bool Confirm(QWidget* parent, const QString& text) override;
  void ShowError(QWidget* parent, const QString& text) override;
};

}  // namespace tessaly
