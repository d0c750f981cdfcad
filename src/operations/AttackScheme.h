// The attack bench's two steps on their own: the mark a request names, made
// on its source, then the attacks run on it. RunAttackBench is the two in a
// row; the program keeps the scheme after a run to put an attacked picture
// together again when asked.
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

// The request's attacks (DefaultAttacks of its scheme when none) run on a
// scheme MakeAttackScheme made, with its Seed, Jobs, SaveDir and OnDone;
// result gets Rows, Attacks and Cancelled. Progress: attacks done of all;
// cancel: attacks not yet started are left out.
void RunAttackScheme(const IAttackScheme& scheme, const TAttackRequest& request, TAttackResult& result,
                     IProgress* progress = nullptr);

}  // namespace tessaly
