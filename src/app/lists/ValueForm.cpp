/*
 * Builds the window from two tables of fixed places, then gives each of the session's three lists
 * a view, a model and a set of commands. From then on the session drives it by signals:
 * listsChanged runs SyncLists, which lets each model announce its new rows, and
 * valueWindowRequested shows or hides the window. The models start with no rows, so what a list
 * already holds appears only at the first SyncLists.
 */
#include "app/lists/ValueForm.h"

#include <QFont>
#include <QLabel>

#include "app/inspect/LineSelection.h"
#include "app/inspect/PixelInspector.h"
#include "app/lists/ListCommands.h"
#include "app/lists/RecordListView.h"
#include "app/session/Session.h"
#include "app/shell/Dialogs.h"

namespace tessaly {

namespace {

// Positions are pixels within the window; the width is not kept here, as it is measured from the
// caption.
struct LabelPlace {
  const char* name;
  const char* caption;  // spaces included: the underline runs under them too
  int left, top;
};

// Declared order of the labels.
constexpr LabelPlace kLabels[] = {
    {"Label6", "   Index   ", 21, 33},  {"Label7", " Value ", 83, 33},   {"Label8", "  R  ", 127, 33},
    {"Label9", "  G  ", 155, 33},       {"Label10", "   B  ", 182, 33},  {"Label11", " Index ", 384, 34},
    {"Label12", "  Value  ", 240, 34},  {"Label13", "  R  ", 289, 34},   {"Label14", "  G  ", 315, 34},
    {"Label15", "   B  ", 341, 34},     {"Label16", "Unsort", 96, 9},    {"Label17", "Sort", 311, 9},
    {"Label18", "  Index  ", 457, 35},  {"Label19", " Value ", 519, 35}, {"Label20", "  R  ", 564, 35},
    {"Label22", "NewPicture", 527, 10}, {"Label21", "  G  ", 588, 35},   {"Label23", "   B  ", 614, 35},
};

struct ListPlace {
  const char* name;
  int left, top, width, height;
  const char* fileName;  // as the command-line tool names the list's file
};

// The order must match that of lists and views in the constructor, which pairs the three arrays by
// index.
constexpr ListPlace kLists[] = {
    {"LB_RGB_Unsort", 18, 51, 214, 390, "Unsort.txt"},
    {"LB_RGB_sort", 237, 52, 211, 390, "Sort.txt"},
    {"LB_RGB_New", 453, 53, 216, 390, "NewPicture.txt"},
};

// A sans font standing in for "MS Sans Serif" at the given character height.
QFont SansFont(int pixelSize) {
  QFont font("MS Sans Serif");
  font.setStyleHint(QFont::SansSerif);
  // The families are tried in order, so the first one installed is used.
  font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans", "Liberation Sans", "Sans Serif"});
  // Pixels rather than points, so that the text keeps its size against the fixed positions and row
  // height at any screen resolution.
  font.setPixelSize(pixelSize);
  return font;
}

// Rows 13 pixels high, as the list boxes draw them.
constexpr int kItemHeight = 13;

}  // namespace

// Dialogs passed in stay the caller's and must outlive their use here; the form makes and owns a
// set only when given none.
TValueForm::TValueForm(TSession& session, QWidget* parent, IDialogs* dialogs)
    : QWidget(parent), ownDialogs_(dialogs ? nullptr : std::make_unique<QtDialogs>()) {
  setObjectName("ValueForm");
  setWindowTitle("TransValue");
  // Makes this a window of its own even when it has a parent.
  setWindowFlags(Qt::Window);
  // Closing hides the window; it never ends the program on its own.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(SansFont(11));
  resize(696, 480);

  QFont labelFont = SansFont(13);
  labelFont.setUnderline(true);
  for (const LabelPlace& place : kLabels) {
    auto* label = new QLabel(QString::fromLatin1(place.caption), this);
    label->setObjectName(place.name);
    label->setFont(labelFont);
    // Fixed position, as wide as its text, 16 pixels high.
    label->setGeometry(place.left, place.top, label->fontMetrics().horizontalAdvance(label->text()), 16);
  }

  TRecordList* lists[] = {&session.UnsortList(), &session.SortList(), &session.NewList()};
  QAbstractItemView** views[] = {&LB_RGB_Unsort, &LB_RGB_sort, &LB_RGB_New};
  for (int i = 0; i < 3; ++i) {
    auto* view = new TRecordListView(kItemHeight, this);
    view->setObjectName(kLists[i].name);
    view->setGeometry(kLists[i].left, kLists[i].top, kLists[i].width, kLists[i].height);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setFont(SansFont(11));
    // The three models share the session's one gate, so while it is closed they all paint from
    // remembered rows.
    models_[static_cast<std::size_t>(i)] = new TRecordListModel(*lists[i], this, &session.ListGate());
    view->setModel(models_[static_cast<std::size_t>(i)]);
    *views[i] = view;
    new TListCommands(*view, *models_[static_cast<std::size_t>(i)], dialogs ? *dialogs : *ownDialogs_,
                      kLists[i].fileName);
  }
  setTabOrder(LB_RGB_Unsort, LB_RGB_sort);
  setTabOrder(LB_RGB_sort, LB_RGB_New);
  // This and the tab order must follow the loop, which is what sets the three view pointers.
  new TLineSelection(session.Inspector(), {LB_RGB_Unsort, LB_RGB_sort, LB_RGB_New}, this);

  connect(&session, &TSession::listsChanged, this, &TValueForm::SyncLists);
  // With this as the context object the connection ends when the form is destroyed.
  connect(&session, &TSession::valueWindowRequested, this, [this](bool shown) {
    if (!shown) {
      hide();
      return;
    }
    show();
    // A window already open may lie behind others, where show alone would leave it.
    raise();
    activateWindow();
  });
}

// Defined here, where IDialogs is a complete type, as ownDialogs_ needs in order to delete it.
TValueForm::~TValueForm() = default;

void TValueForm::SyncLists() {
  for (TRecordListModel* model : models_) model->Sync();
}

}  // namespace tessaly
