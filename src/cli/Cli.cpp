#include "cli/Cli.h"

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <ostream>

#include "cli/FiguresCommands.h"
#include "engine/CryptEngine.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"
#include "platform/SafeFile.h"
#include "records/ListText.h"

namespace tessaly {

namespace {

const char* const kUsage =
    "Usage: tessaly-cli COMMAND [OPTIONS]\n"
    "\n"
    "Hides a small grey picture (the watermark) in the low bits of a colour\n"
    "picture (the source), and gets it back. Reads BMP and PNG pictures; writes\n"
    "PNG when the output's name ends in .png, BMP otherwise (lossy formats such\n"
    "as JPEG would destroy the hidden bits and are refused).\n"
    "\n"
    "Commands:\n"
    "  convert IN -o OUT\n"
    "      Load any BMP or PNG picture, convert it to 24 bits per pixel, save it.\n"
    "      Example: tessaly-cli convert logo-4bit.bmp -o logo.bmp\n"
    "\n"
    "  encrypt SOURCE WATERMARK -o MARKED [--lists DIR] [--report [--json]]\n"
    "      Hide WATERMARK (at most 255 x 255 pixels, best an 8-bit grey picture)\n"
    "      in SOURCE and save the marked picture as MARKED.\n"
    "      Example: tessaly-cli encrypt photo.bmp mark.bmp -o photo-marked.bmp\n"
    "\n"
    "  decrypt SOURCE MARKED -o WATERMARK [--lists DIR]\n"
    "      Get the watermark back from MARKED, with the untouched SOURCE it was\n"
    "      hidden in, and save it as a grey 24-bit picture WATERMARK.\n"
    "      Example: tessaly-cli decrypt photo.bmp photo-marked.bmp -o mark-out.bmp\n"
    "\n"
    "  compare A B [--json]\n"
    "      Both sizes and, when they match, how far B is from A: pixels that\n"
    "      differ, largest change per channel, MSE, PSNR and SSIM; for grey\n"
    "      pictures also the bit error rate and the normalized correlation.\n"
    "      Example: tessaly-cli compare photo.bmp photo-marked.bmp\n"
    "\n"
    "  info FILE [--json]\n"
    "      What the picture file is (header, bits per pixel, compression,\n"
    "      palette, row order), its size, and its capacity as a source.\n"
    "      Example: tessaly-cli info photo.png\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE  the picture to write (replaced if it exists, but never\n"
    "                     one of the input pictures; nothing is written when\n"
    "                     the command fails)\n"
    "  --lists DIR        also write the three record lists as DIR/Unsort.txt,\n"
    "                     DIR/Sort.txt and DIR/NewPicture.txt, one line each,\n"
    "                     in list order (also after a failed run); DIR is\n"
    "                     created when missing\n"
    "  --report           after encrypt, print the source's capacity and how much\n"
    "                     the marking changed it (the figures of compare)\n"
    "  --json             print the figures of compare, info or --report as one\n"
    "                     JSON object\n"
    "  -q, --quiet        no progress bar (there is none when standard error is\n"
    "                     not a terminal)\n"
    "  -h, --help         this text\n"
    "\n"
    "Exit status:\n"
    "  0 done (compare: compared, whatever the result)\n"
    "  1 the command failed (compare, info: a picture cannot be read)\n"
    "  2 the command line is wrong\n";

struct Options {
  std::string command;
  std::vector<std::string> inputs;
  std::string output;
  std::string listsDir;
  bool quiet = false;
  bool help = false;
  bool report = false;
  bool json = false;
};

// What each command takes: its pictures, whether it writes one, and the
// options that go with it.
struct CommandRule {
  const char* name;
  std::size_t pictures;
  bool writes, lists, json;
};
constexpr CommandRule kCommands[] = {
    {"convert", 1, true, false, false}, {"encrypt", 2, true, true, false}, {"decrypt", 2, true, true, false},
    {"compare", 2, false, false, true}, {"info", 1, false, false, true},
};

struct UsageError {
  std::string text;
};

Options Parse(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError{"option " + a + " needs a value"};
      return args[++i];
    };
    if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "-q" || a == "--quiet") {
      o.quiet = true;
    } else if (a == "-o" || a == "--output") {
      o.output = value();
    } else if (a == "--report" || a == "--json") {
      (a == "--report" ? o.report : o.json) = true;
    } else if (a == "--lists") {
      o.listsDir = value();
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError{"unknown option " + a};
    } else if (o.command.empty()) {
      o.command = a;
    } else {
      o.inputs.push_back(a);
    }
  }
  return o;
}

// A progress bar on a terminal, redrawn at most every 50 ms.
class TerminalProgress final : public IBusyIndicator {
 public:
  TerminalProgress(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
  ~TerminalProgress() override { Finish(); }
  void SetStatus(const std::string& text) override {
    status_ = text;
    Draw(true);
  }
  void StepProgress() override {
    if (!enabled_) return;
    progress_.Step();
    ProcessMessages();
  }
  void ProcessMessages() override {
    if (enabled_ && ++calls_ % 4096 == 0) Draw(false);
  }
  void ResultReady(const TBitmap&) override {}
  void Finish() {
    if (enabled_ && drawn_) err_ << "\r\033[K" << std::flush;
    drawn_ = false;
  }

 private:
  void Draw(bool force) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_ < std::chrono::milliseconds(50)) return;
    last_ = now;
    constexpr int kCells = 20;
    const int filled = progress_.Position * kCells / progress_.Max;
    err_ << "\r\033[K[" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kCells - filled), ' ') << "] " << status_ << std::flush;
    drawn_ = true;
  }

  std::ostream& err_;
  bool enabled_;
  bool drawn_ = false;
  std::string status_;
  TProgressPosition progress_;
  unsigned calls_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

// The message, then the system's reason (if any) on a line of its own.
int ReportError(std::ostream& err, const EPlatformError& e) {
  err << "tessaly-cli: " << DisplayText(e.Message()) << "\n";
  if (!e.Reason().empty()) err << e.Reason() << "\n";
  return 1;
}

// Refuses an output that is one of the inputs (also through a link): saving
// would replace that picture. Empty when the output is a file of its own.
std::string OutputClash(const Options& o) {
  struct stat out {};
  if (::stat(o.output.c_str(), &out) != 0 || !S_ISREG(out.st_mode)) return {};
  static const char* const kRoles[2][2] = {{"source", "watermark"}, {"source", "marked picture"}};
  for (std::size_t i = 0; i < o.inputs.size() && i < 2; ++i) {
    struct stat in {};
    if (::stat(o.inputs[i].c_str(), &in) != 0 || in.st_dev != out.st_dev || in.st_ino != out.st_ino) continue;
    const std::string role = kRoles[o.command == "decrypt"][i];
    return "the output " + o.output + " is the " + role + " " + o.inputs[i] + "; saving would replace the " + role;
  }
  return {};
}

TBitmap Load(const std::string& path) {
  TBitmap b;
  b.LoadFromFile(path);
  return b;
}

int RunEngineCommand(const Options& o, std::ostream& out, std::ostream& err, bool terminal) {
  TRecordList unsort, sort, newPicture;
  TerminalProgress progress(err, terminal && !o.quiet);
  TCryptEngine engine(unsort, sort, newPicture, progress);
  const bool encrypt = o.command == "encrypt";
  auto writeLists = [&] {
    if (o.listsDir.empty()) return;
    SaveListText(unsort, o.listsDir + "/Unsort.txt");
    SaveListText(sort, o.listsDir + "/Sort.txt");
    SaveListText(newPicture, o.listsDir + "/NewPicture.txt");
  };
  try {
    if (!o.listsDir.empty()) PrepareFolderFor(o.listsDir + "/Unsort.txt");
    engine.SetSource(Load(o.inputs[0]));
    if (encrypt) engine.SetWatermark(Load(o.inputs[1]));
    else engine.SetEmbedded(Load(o.inputs[1]));
    if (auto refusal = encrypt ? engine.EncryptRefusal() : engine.DecryptRefusal()) throw ERefused(*refusal);
    if (encrypt && !o.quiet && !engine.WatermarkIsGrey()) err << "tessaly-cli: note: " << kNotGreyNote << "\n";
    try {
      encrypt ? engine.Encrypt() : engine.Decrypt();
    } catch (const EPlatformError&) {
      progress.Finish();
      writeLists();
      throw;
    }
    progress.Finish();
    writeLists();
    (encrypt ? engine.Embedded() : engine.Extracted())->SaveToFile(o.output);
    if (o.report) WriteEncryptReport(*engine.Source(), *engine.Watermark(), *engine.Embedded(), o.json, out);
  } catch (const EPlatformError& e) {
    progress.Finish();
    return ReportError(err, e);
  } catch (const ERefused& e) {
    progress.Finish();
    err << "tessaly-cli: " << e.Message() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool stderrIsTerminal) {
  Options o;
  try {
    o = Parse(args);
    if (o.help) {
      out << kUsage << kFiguresHelp;
      return 0;
    }
    if (o.command.empty()) throw UsageError{"no command given"};
    const CommandRule* rule = nullptr;
    for (const CommandRule& r : kCommands)
      if (o.command == r.name) rule = &r;
    if (!rule) throw UsageError{"unknown command " + o.command};
    if (o.inputs.size() != rule->pictures)
      throw UsageError{o.command + " takes " + (rule->pictures == 1 ? "one picture" : "two pictures") + ", got " +
                       std::to_string(o.inputs.size())};
    if (o.output.empty() == rule->writes)
      throw UsageError{o.command + (rule->writes ? " needs -o OUTPUT" : " writes no picture")};
    if (o.report && o.command != "encrypt") throw UsageError{"--report goes with encrypt"};
    if (o.json && !rule->json && !o.report) throw UsageError{"--json goes with compare, info and --report"};
    if (!o.listsDir.empty() && !rule->lists) throw UsageError{"--lists goes with encrypt and decrypt"};
  } catch (const UsageError& e) {
    err << "tessaly-cli: " << e.text << "\nTry 'tessaly-cli --help'.\n";
    return 2;
  }

  if (const std::string clash = OutputClash(o); !clash.empty()) {
    err << "tessaly-cli: " << clash << ".\n";
    return 1;
  }
  if (const std::optional<std::string> why = o.output.empty() ? std::nullopt : WhyNotWritable(o.output)) {
    err << "tessaly-cli: cannot write " << o.output << ": " << *why << "\n";
    return 1;
  }
  if (o.command == "compare") return RunCompare(o.inputs[0], o.inputs[1], o.json, out, err);
  if (o.command == "info") return RunInfo(o.inputs[0], o.json, out, err);
  if (o.command != "convert") return RunEngineCommand(o, out, err, stderrIsTerminal);
  try {
    TBitmap picture;
    picture.LoadFromFile(o.inputs[0]);
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SaveToFile(o.output);
  } catch (const EPlatformError& e) {
    return ReportError(err, e);
  }
  return 0;
}

}  // namespace tessaly
