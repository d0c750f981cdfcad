// The attack bench's first step on its own: the mark a request names, made
// on its source. RunAttackBench starts with it; the program keeps the scheme
// after a run to put an attacked picture together again when asked.
#pragma once

#include <memory>

#include "operations/Operations.h"

namespace tessaly {

// Hidden bits: the watermark hidden as Encrypt does, or the marked picture
// given, checked first (result.MarkedWholeness, and a note to the progress
// when it is not whole). Robust: the payload marked with the key. The
// request's Attacks, Seed and SaveDir are not read.
std::unique_ptr<const IAttackScheme> MakeAttackScheme(const TAttackRequest& request, TAttackResult& result,
                                                      IProgress* progress = nullptr);

}  // namespace tessaly
