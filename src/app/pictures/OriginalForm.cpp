/*
 * Supplies only the caption, control name, centring and proposed file; the behaviour is the
 * base's.
 */
#include "app/pictures/OriginalForm.h"

namespace tessaly {

namespace {

const TPictureWindowKind kOriginalFormKind{"Source Image", "ImageOriginal", Qt::AlignCenter, "source.bmp"};

}  // namespace

TOriginalForm::TOriginalForm(QWidget* parent) : TImageForm(kOriginalFormKind, parent) {}

}  // namespace tessaly
