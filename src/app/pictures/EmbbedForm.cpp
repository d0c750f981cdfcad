/*
 * Makes an image window from a file-scope constant that must outlive it, since the base keeps a
 * reference.
 */
#include "app/pictures/EmbbedForm.h"

namespace tessaly {

namespace {

const TPictureWindowKind kEmbbedFormKind{"Result Image", "ImageResult", Qt::AlignCenter, "result.bmp"};

}  // namespace

TEmbbedForm::TEmbbedForm(QWidget* parent) : TImageForm(kEmbbedFormKind, parent) {}

}  // namespace tessaly
