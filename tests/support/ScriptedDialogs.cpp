/*
 * Answers dialog calls at once from queues the test filled beforehand and records what the caller
 * passed in, so no window opens and the test can look at the calls afterwards. File dialogs go
 * through Next, the number, choice, mark and key dialogs through Pop; in both an empty queue
 * counts as a cancel.
 */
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

template <class T>
std::optional<T> Pop(std::deque<std::optional<T>>& queue) {
  // The caller cannot tell an empty queue from a queued cancel, as both give nullopt, but only the
  // queued one uses up an entry.
  if (queue.empty()) return std::nullopt;
  std::optional<T> answer = std::move(queue.front());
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

std::optional<TRobustMarkAnswer> ScriptedDialogs::AskRobustMark(QWidget*) { return Pop(nextMarks); }

std::optional<QString> ScriptedDialogs::AskRobustKey(QWidget*) { return Pop(nextKeys); }

std::optional<QString> ScriptedDialogs::Next(const QString& proposedName) {
  ++dialogsOpened;
  proposed << proposedName;
  if (nextFiles.empty()) return std::nullopt;
  std::optional<QString> file = std::move(nextFiles.front());
  nextFiles.pop_front();
  return file;
}

}  // namespace tessaly::test
