/*
 * Gives the tamper map's window its fixed title, names and alignment, and a tooltip built from the
 * same legend other code can show.
 */
#include "app/report/TamperForm.h"

namespace tessaly {

namespace {

const TPictureWindowKind kTamperFormKind{"Tamper Map", "ImageTamper", Qt::AlignCenter, "tamper.png", false};

}  // namespace

const char* const kTamperLegend = "red: pixel changed beyond the hidden bits, orange: carrier's hidden bits changed";

TTamperForm::TTamperForm(QWidget* parent) : TImageForm(kTamperFormKind, parent) {
  setToolTip(QString("The marked picture against the source: ") + kTamperLegend);
}

}  // namespace tessaly
