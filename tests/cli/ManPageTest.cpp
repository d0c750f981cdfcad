// The manual page and the bash completion of tessaly-cli against its command
// table: whatever the table declares must be documented and completed, so
// neither falls behind the tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "cli/Cli.h"
#include "cli/CliHelp.h"
#include "cli/Command.h"

using namespace tessaly;

namespace {

using Names = std::set<std::string>;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string HelpText() {
  std::ostringstream out, err;
  EXPECT_EQ(RunCli({"--help"}, out, err, false), 0);
  return out.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Names Matches(const std::string& text, const std::regex& pattern, int group) {
  Names names;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
    names.insert((*it)[group].str());
  return names;
}

// Options are words that start with a dash after a space, a bracket or a comma
// ("logo-4bit.bmp" holds none).
Names Options(const std::string& text) {
  return Matches(text, std::regex(R"((^|[\s\[(|,])(--?[A-Za-z][A-Za-z0-9-]*))"), 2);
}

Names FirstWords(const std::vector<std::string>& lines) {
  Names words;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    if (std::string word; in >> word) words.insert(word);
  }
  return words;
}

Names TableCommands() {
  Names names;
  for (const ICliCommand* c : CliCommands()) names.insert(c->Syntax().name);
  return names;
}

Names TableOptions() {
  Names names;
  for (const TOptionSyntax* o : AllOptions()) {
    names.insert(o->name);
    if (o->shortName) names.insert(o->shortName);
  }
  return names;
}

// A troff line as the reader sees it: no macro name, font changes or quotes.
std::string PlainText(std::string line) {
  if (!line.empty() && line[0] == '.') {
    const std::size_t space = line.find(' ');
    line = space == std::string::npos ? "" : line.substr(space + 1);
  }
  line = std::regex_replace(line, std::regex(R"(\\f(\(..|\[[^\]]*\]|.))"), "");
  line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
  line = std::regex_replace(line, std::regex(R"(\\ )"), " ");
  line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
  return line;
}

// The headings of the man page's entries (the line after .TP or .TQ), by section.
std::map<std::string, std::vector<std::string>> EntryHeadings(const std::string& man) {
  std::map<std::string, std::vector<std::string>> headings;
  std::string section;
  bool headingNext = false;
  for (const std::string& line : Lines(man)) {
    if (line.rfind(".SH ", 0) == 0) section = PlainText(line);
    if (headingNext) headings[section].push_back(PlainText(line));
    headingNext = line == ".TP" || line == ".TQ";
  }
  return headings;
}

// The words set in bold (.B and .BR lines) in one section of the man page.
Names BoldWords(const std::string& man, const std::string& wanted) {
  Names words;
  std::string section;
  for (const std::string& line : Lines(man)) {
    if (line.rfind(".SH ", 0) == 0) section = PlainText(line);
    if (section != wanted || (line.rfind(".B ", 0) != 0 && line.rfind(".BR ", 0) != 0)) continue;
    std::istringstream in(PlainText(line));
    if (std::string word; in >> word) words.insert(word);
  }
  return words;
}

Names Missing(const Names& wanted, const Names& present) {
  Names missing;
  for (const std::string& name : wanted)
    if (!present.count(name)) missing.insert(name);
  return missing;
}

struct Sources {
  std::string help = HelpText();
  std::string manText = ReadFile(TESSALY_SOURCE_DIR "/docs/man/tessaly-cli.1");
  std::map<std::string, std::vector<std::string>> man = EntryHeadings(manText);
  std::string completion = ReadFile(TESSALY_SOURCE_DIR "/data/tessaly-cli.bash");
};

}  // namespace

TEST(ManPage, DocumentsEveryCommandAndOptionOfTheTable) {
  const Sources s;
  const Names commands = TableCommands(), options = TableOptions();
  // --help names nothing the table does not hold.
  EXPECT_EQ(Missing(Options(s.help), options), Names{});
  EXPECT_EQ(Missing(commands, FirstWords(s.man.at("COMMANDS"))), Names{}) << "commands without an entry";
  Names documented;
  for (const std::string& heading : s.man.at("OPTIONS")) documented.merge(Options(heading));
  EXPECT_EQ(Missing(options, documented), Names{}) << "options without an entry";
}

TEST(ManPage, DocumentsOnlyWhatTheTableHolds) {
  const Sources s;
  Names known = TableCommands();
  known.merge(TableOptions());
  Names documented = FirstWords(s.man.at("COMMANDS"));
  for (const std::string& heading : s.man.at("OPTIONS")) documented.merge(Options(heading));
  EXPECT_EQ(Missing(documented, known), Names{}) << "entries that --help does not name";
}

TEST(ManPage, GivesTheExitStatusesOfTheHelp) {
  const Sources s;
  std::smatch line;
  ASSERT_TRUE(std::regex_search(s.help, line, std::regex(R"(Exit status:([^\n]*(\n +[^\n]*)*))")));
  const Names statuses = Matches(line[1].str(), std::regex(R"((^|\s)([0-9]+) )"), 2);
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(FirstWords(s.man.at("EXIT STATUS")), statuses);
}

// The keys --help lists under "JSON keys" (lines indented by four spaces,
// names joined by ", ") must be named, in bold, under JSON OUTPUT.
Names HelpJsonKeys(const std::string& help) {
  Names keys;
  bool inKeys = false;
  for (const std::string& line : Lines(help)) {
    if (!line.empty() && line[0] != ' ') inKeys = line.rfind("JSON keys", 0) == 0;
    if (!inKeys || line.size() < 5 || line.compare(0, 4, "    ") != 0 || line[4] == ' ') continue;
    const std::string names = line.substr(4, line.find("  ", 4) - 4);
    keys.merge(Matches(names, std::regex(R"([A-Za-z]+)"), 0));
  }
  return keys;
}

TEST(ManPage, DocumentsTheJsonKeysTheHelpLists) {
  const Sources s;
  const Names keys = HelpJsonKeys(s.help);
  ASSERT_GT(keys.size(), 20u);
  EXPECT_EQ(Missing(keys, BoldWords(s.manText, "JSON OUTPUT")), Names{}) << "JSON keys not named in bold";
}

// The script is made from the table; the checked-in copy must be that one.
TEST(BashCompletion, IsTheOneTheTableMakes) {
  const Sources s;
  std::ostringstream made;
  WriteBashCompletion(made);
  if (std::getenv("TESSALY_WRITE_COMPLETION")) std::ofstream(TESSALY_SOURCE_DIR "/data/tessaly-cli.bash") << made.str();
  EXPECT_EQ(s.completion, made.str()) << "run this test with TESSALY_WRITE_COMPLETION=1 to write it again";
  Names wanted = TableCommands();
  wanted.merge(TableOptions());
  EXPECT_EQ(Missing(wanted, Matches(made.str(), std::regex(R"([A-Za-z0-9-]+)"), 0)), Names{});
}
