#include "ScriptedDialogs.h"

namespace tessaly::test {

std::optional<QString> ScriptedDialogs::OpenPicture(QWidget*, const QString& proposedName) {
  return Next(proposedName);
}

std::optional<QString> ScriptedDialogs::SavePicture(QWidget*, const QString& proposedName) {
  return Next(proposedName);
}

bool ScriptedDialogs::Confirm(QWidget*, const QString& text) {
  questions << text;
  if (nextAnswers.empty()) return false;
  const bool answer = nextAnswers.front();
  nextAnswers.pop_front();
  return answer;
}

namespace {

std::optional<int> Pop(std::deque<std::optional<int>>& queue) {
  if (queue.empty()) return std::nullopt;
  const std::optional<int> answer = queue.front();
  queue.pop_front();
  return answer;
}

}  // namespace

std::optional<int> ScriptedDialogs::AskNumber(QWidget*, const QString& title, const QString& label, int, int min,
                                              int max) {
  questions << title;
  labels << label;
  ranges.append({min, max});
  return Pop(nextNumbers);
}

std::optional<int> ScriptedDialogs::ChooseItem(QWidget*, const QPoint&, const QStringList& items) {
  menus << items;
  return Pop(nextChoices);
}

std::optional<QString> ScriptedDialogs::Next(const QString& proposedName) {
  ++dialogsOpened;
  proposed << proposedName;
  if (nextFiles.empty()) return std::nullopt;
  std::optional<QString> file = std::move(nextFiles.front());
  nextFiles.pop_front();
  return file;
}

}  // namespace tessaly::test
