// Attacks that give a picture of another size than the marked one, or go
// through lossy WebP (the picture files save WebP lossless only): what a robust mark
// must survive and the fixed-size attacks of Attacks.h cannot show. Each
// leaves the marked picture as it is.
#pragma once

#include "analysis/AttackPicture.h"

namespace tessaly {

// Resized by factor both ways (sides rounded, at least 1): pixel-area
// averaging down, bilinear up, as image editors do by default.
TAttackPicture ResizedPicture(const TAttackPicture& marked, double factor);
// Resized to the given height, the width in proportion.
TAttackPicture ResizedToHeight(const TAttackPicture& marked, int height);
// The part from (x, y), width x height, clipped to the picture.
TAttackPicture CroppedPicture(const TAttackPicture& marked, int x, int y, int width, int height);
// Rotated about the centre by degrees, counter-clockwise as seen, bilinear.
// Uncropped: the size stays and the corners are black. Cropped: the largest
// upright rectangle of the picture's proportions that holds no black.
TAttackPicture RotatedPicture(const TAttackPicture& marked, double degrees, bool cropped);
// Grey: every pixel's luminance in its three channels.
TAttackPicture GreyPicture(const TAttackPicture& marked);
// Lossy WebP of quality 0 to 100 (libwebp's defaults otherwise), decoded
// again, by the picture files' codec (AttackCodecs.cpp).
TAttackPicture WebpRoundTrip(const TAttackPicture& marked, int quality);

}  // namespace tessaly
