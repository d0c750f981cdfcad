// What encrypt and decrypt share, on the command line and in a batch.
#pragma once

#include <memory>
#include <string>

#include "cli/Command.h"
#include "pictures/Bitmap.h"

namespace tessaly {

class TBitmap;
class TCryptEngine;

// Hands the engine its two pictures (the source, then the watermark or the
// marked picture) and throws ERefused for what the pass would refuse.
void LoadCrypt(TCryptEngine& engine, bool encrypt, TBitmap source, TBitmap second);

// What batch encrypt does to each picture (RunEncryptFile with watermark);
// report adds the figures of encrypt --report to its line.
std::unique_ptr<IBatchWork> EncryptWork(TBitmap watermark, bool report);

// encrypt SOURCE WATERMARK -o MARKED, decrypt SOURCE MARKED -o WATERMARK.
int RunCryptCommand(bool encrypt, const TCliArgs& args, const TCliIo& io);

}  // namespace tessaly
