/*
 * Describes one picture file, either for a single run or for each job of a batch. Both paths build
 * the same figure report from what RunInfo answers, so their figures cannot drift apart. The
 * single run has the report write itself as text or JSON, while a batch job hands back the JSON
 * members and writes nothing itself.
 */
#include <ostream>

#include "analysis/FigureReports.h"
#include "cli/CommandTable.h"
#include "operations/Operations.h"
#include "pictures/PictureFile.h"

namespace tessaly {

namespace {

TFigureReport InfoOf(const std::string& file) { return InfoReport(RunInfo({file})); }

class TInfoWork final : public IBatchWork {
 public:
  // Keeps no state, so the answer for a job depends on its input path alone; job.output is not
  // read, since this command makes no picture.
  TJsonMembers Run(const TBatchJob& job) const override { return InfoOf(job.input).Json(); }
};

}  // namespace

const TCommandSyntax& TInfoCommand::Syntax() const {
  static const TCommandSyntax syntax{
      "info",
      "FILE",
      1,
      1,
      "one picture",
      "What the picture file is (header, bits per pixel, compression,\n"
      "palette, row order), its size, and its capacity as a source.",
      "tessaly-cli info photo.png",
      {{&kJsonOption}},
      TCompletion::Picture,
      "",
      "  info:\n"
      "    format             \"BMP\", \"PNG\", \"JPEG\", \"TIFF\" or \"WebP\"\n"
      "    header             BMP: core, OS/2 2.x, info, V2 to V5; PNG: colour type\n"
      "    bitsPerPixel, compression, paletteSize  as the file stores its pixels\n"
      "    rowOrder           \"bottom-up\" or \"top-down\"\n"
      "    interlaced         true for an interlaced (Adam7) PNG\n"
      "    orientation        the EXIF orientation, 1 to 8, applied on loading\n"
      "                       (1 when the file has none)\n"
      "    note               what loading leaves out (later frames or pages);\n"
      "                       null when nothing\n"
      "    width, height, pixels, capacity, largestSquare  as for --report\n"
      "    iccProfile         {\"description\", \"bytes\"} of the colour profile, or null\n"
      "    exif, xmp          bytes of the EXIF and XMP blocks, or null\n"};
  return syntax;
}

int TInfoCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  // InfoOf finishes before Write begins, so a file that cannot be read throws while io.out is
  // still untouched.
  InfoOf(args.arguments[0]).Write(io.out, args.Has(kJsonOption));
  return 0;
}

const TBatchSyntax* TInfoCommand::BatchSyntax() const {
  // A default syntax: the batch form takes no options of its own.
  static const TBatchSyntax batch;
  return &batch;
}

std::unique_ptr<IBatchWork> TInfoCommand::BatchWork(const TCliArgs&) const { return std::make_unique<TInfoWork>(); }

}  // namespace tessaly
