/*
 * Passes one fixed window kind to TImageForm, which supplies all of the window's behaviour.
 */
#include "app/attacks/AttackedForm.h"

namespace tessaly {

namespace {

const TPictureWindowKind kAttackedFormKind{"Attacked Picture", "ImageAttacked", Qt::AlignCenter, "attacked.png"};

}  // namespace

TAttackedForm::TAttackedForm(QWidget* parent) : TImageForm(kAttackedFormKind, parent) {}

}  // namespace tessaly
