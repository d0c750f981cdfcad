/*
 * Gives a record list view its commands to go to a line, find a raster index, copy lines and save
 * the list. The commands are actions of the view, so they serve as its context menu as well as its
 * shortcuts. The lines are read under a hold from the model, and questions to the user are asked
 * with no hold taken. The list can therefore change during a question, and what was read before it
 * is checked or bounded again afterwards.
 */
#include "app/lists/ListCommands.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <algorithm>
#include <climits>
#include <vector>

#include "app/lists/RecordListModel.h"
#include "app/session/Session.h"
#include "app/shell/Dialogs.h"
#include "platform/Error.h"
#include "records/ListText.h"

namespace tessaly {

namespace {

// The raster index of a line, read from its fields without formatting it:
// index-first lines hold it first, value-first lines last.
enum class Layout { kIndexFirst, kValueFirst, kNone };

Layout LayoutOf(const TRecordList& list) {
  if (list.Items.Count() == 0) return Layout::kNone;
  char buf[kRecordLineLength];
  const std::string_view first = list.LineView(0, buf);
  if (first.size() != kRecordLineLength) return Layout::kNone;
  return first[10] == ' ' ? Layout::kIndexFirst : Layout::kValueFirst;
}

// Selected rows as sorted, non-overlapping runs, without a model index per row.
std::vector<std::pair<int, int>> SelectedRuns(const QItemSelection& selection) {
  std::vector<std::pair<int, int>> runs;
  for (const QItemSelectionRange& range : selection) runs.emplace_back(range.top(), range.bottom());
  std::sort(runs.begin(), runs.end());
  std::vector<std::pair<int, int>> merged;
  for (const auto& run : runs) {
    // Ends are inclusive, so the + 1 also joins runs that merely touch: 5-9, 0-3 and 4-4 sort to
    // 0-3, 4-4, 5-9 and merge into 0-9. The max keeps the longer end when a run lies inside the
    // one before: 0-9 followed by 2-4 stays 0-9.
    if (!merged.empty() && run.first <= merged.back().second + 1)
      merged.back().second = std::max(merged.back().second, run.second);
    else
      merged.push_back(run);
  }
  return merged;
}

}  // namespace

TListCommands::TListCommands(QAbstractItemView& view, TRecordListModel& model, IDialogs& dialogs,
                             const QString& fileName)
    : QObject(&view), view_(view), model_(model), dialogs_(dialogs), fileName_(fileName) {
  // Shift and Ctrl select several lines; a click alone still selects one.
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  view.setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(AddCommand("GoToLine", "&Go to Line…", QKeySequence(Qt::CTRL | Qt::Key_G)), &QAction::triggered, this,
          &TListCommands::GoToLine);
  connect(AddCommand("FindRasterIndex", "&Find Raster Index…", QKeySequence(Qt::CTRL | Qt::Key_F)), &QAction::triggered,
          this, &TListCommands::FindRasterIndex);
  connect(AddCommand("CopyLines", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)), &QAction::triggered, this,
          &TListCommands::CopyLines);
  connect(AddCommand("SaveListAs", "Save List &As…", QKeySequence(Qt::CTRL | Qt::Key_S)), &QAction::triggered, this,
          &TListCommands::SaveListAs);
}

QAction* TListCommands::AddCommand(const char* name, const QString& text, const QKeySequence& shortcut) {
  auto* action = new QAction(text, &view_);
  action->setObjectName(name);
  action->setShortcut(shortcut);
  // The shortcut works only while this view has the focus, so several lists in one window can use
  // the same keys without becoming ambiguous.
  action->setShortcutContext(Qt::WidgetShortcut);
  view_.addAction(action);
  return action;
}

std::int64_t TListCommands::Rows() const {
  // What the list shows: the lines the view has been told of.
  return std::min<std::int64_t>(model_.rowCount(), model_.List().Items.Count());
}

void TListCommands::Select(std::int64_t row) {
  // The cast loses nothing for a row below Rows(), which is bounded by the model's int row count.
  const QModelIndex index = model_.index(static_cast<int>(row), 0);
  view_.setCurrentIndex(index);
  view_.scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TListCommands::GoToLine() {
  // The lambda ends the hold as soon as the count is read, before a message or question opens.
  const std::int64_t rows = [this] {
    const TListGate::THold hold = model_.Hold();
    return Rows();
  }();
  if (rows == 0) {
    dialogs_.ShowMessage(&view_, "The list is empty.");
    return;
  }
  const int current = std::max(0, view_.currentIndex().row());
  const std::optional<int> line = dialogs_.AskNumber(&view_, "Go to Line", QString("Line (0 to %1):").arg(rows - 1),
                                                     current, 0, static_cast<int>(rows - 1));
  // The list may have changed while the question was open.
  if (!line) return;
  const TListGate::THold hold = model_.Hold();
  if (*line < Rows()) Select(*line);
}

void TListCommands::FindRasterIndex() {
  const TRecordList& list = model_.List();
  // Anything but kIndexFirst is read as value-first, so callers must have ruled out kNone.
  const auto indexAt = [&](Layout layout, std::int64_t i) {
    return layout == Layout::kIndexFirst ? list.IndexFirstAt(i).Index : list.ValueFirstAt(i).Index;
  };
  // The range offered is the one the lines hold; a picture's indices run
  // from 1 to its pixel count, but a list need not start at its first pixel.
  // The worker is held only while the lines are read, never during a question.
  Layout layout = Layout::kNone;
  std::int64_t rows = 0;
  // Starting from the opposite extremes lets the first line read set both bounds.
  std::uint32_t least = UINT32_MAX, most = 0;
  {
    const TListGate::THold hold = model_.Hold();
    layout = LayoutOf(list);
    rows = Rows();
    if (layout != Layout::kNone)
      for (std::int64_t i = 0; i < rows; ++i) {
        const std::uint32_t at = indexAt(layout, i);
        least = std::min(least, at);
        most = std::max(most, at);
      }
  }
  if (layout == Layout::kNone) {
    dialogs_.ShowMessage(
        &view_, rows == 0 ? QString("The list is empty.") : QString("The lines of this list hold no raster index."));
    return;
  }
  // The question works with int: an index such as 3000000000 is cut to 2147483647, where a plain
  // cast could turn negative.
  const int low = static_cast<int>(std::min<std::uint32_t>(least, INT_MAX));
  const int high = static_cast<int>(std::min<std::uint32_t>(most, INT_MAX));
  const std::optional<int> wanted = dialogs_.AskNumber(
      &view_, "Find Raster Index", QString("Raster index (%1 to %2):").arg(low).arg(high), low, low, high);
  if (!wanted) return;
  {
    const TListGate::THold hold = model_.Hold();
    // The list may have changed while the question was open.
    if (LayoutOf(list) == layout)
      for (std::int64_t i = 0, n = Rows(); i < n; ++i)
        if (indexAt(layout, i) == static_cast<std::uint32_t>(*wanted)) {
          // The first matching line wins. It is selected while the hold lasts, so the row found is
          // still the one shown.
          Select(i);
          return;
        }
  }
  dialogs_.ShowMessage(&view_, QString("No line holds the raster index %1.").arg(*wanted));
}

void TListCommands::CopyLines() {
  // A view without a model has no selection model either.
  if (!view_.selectionModel()) return;
  const TListGate::THold hold = model_.Hold();
  const std::int64_t rows = Rows();
  std::int64_t total = 0;
  const auto runs = SelectedRuns(view_.selectionModel()->selection());
  for (const auto& [first, last] : runs) total += std::min<std::int64_t>(last, rows - 1) - first + 1;
  if (total <= 0) return;
  // Checked before any text is built, so selecting a huge list costs no memory for its lines.
  if (total > kMaxCopyLines) {
    dialogs_.ShowMessage(
        &view_, QString("Copy takes at most %1 lines; Save List As writes the whole list.").arg(kMaxCopyLines));
    return;
  }
  QByteArray text;
  // Room for full-length lines with a line feed each, so the buffer need not grow while the lines
  // are appended.
  text.reserve(static_cast<qsizetype>(total * (kRecordLineLength + 1)));
  char buf[kRecordLineLength];
  for (const auto& [first, last] : runs)
    for (std::int64_t i = first; i <= last && i < rows; ++i) {
      const std::string_view line = model_.List().LineView(i, buf);
      text.append(line.data(), static_cast<qsizetype>(line.size()));
      text.append('\n');
    }
  QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
}

void TListCommands::SaveListAs() {
  // Taken before the file question, so the file holds at most the lines shown when the command
  // began. The smaller count is used below: of 100 lines shown, a list grown to 250 still saves
  // 100, and one cut to 40 saves 40.
  const std::int64_t rows = model_.rowCount();
  const std::optional<QString> file = dialogs_.SaveText(&view_, QDir::current().filePath(fileName_));
  // A cancelled question or a refused replacement ends the command before anything is written.
  if (!file || !AllowReplace(dialogs_, &view_, *file)) return;
  const TListGate::THold hold = model_.Hold();
  try {
    GuardMemory([&] { SaveListText(model_.List(), QFile::encodeName(*file).toStdString(), std::min(rows, Rows())); });
  } catch (const EPlatformError& e) {
    dialogs_.ShowError(&view_, ErrorText(e));
  }
}

}  // namespace tessaly
