/*
 * Builds the image window that shows the marked carriers from a fixed window kind and gives it a
 * tooltip ending in the colour legend.
 */
#include "app/changes/ChangesForm.h"

namespace tessaly {

namespace {

const TPictureWindowKind kChangesFormKind{"Changes", "ImageChanges", Qt::AlignCenter, "changes.bmp", false};

}  // namespace

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to its source file.
const char* const kChangesLegend = "red: carrier changed, cyan: carrier kept its colour";

TChangesForm::TChangesForm(QWidget* parent) : TImageForm(kChangesFormKind, parent) {
  setToolTip(QString("Carriers of the last Encrypt, on the source dimmed to grey: ") + kChangesLegend);
}

}  // namespace tessaly
