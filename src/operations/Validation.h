// The rules every front end applies to what it is given, once: each value
// checked here comes back ready for the operations, or ERefused
// (engine/CryptEngine.h) with the text the user reads. The texts name the
// command line's options, where the values are most often given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AttackBench.h"
#include "analysis/Attacks.h"
#include "analysis/BitPlane.h"
#include "robust/RobustMark.h"

namespace tessaly {

// The robust mark's key given as text; refused when empty.
std::string CheckedKey(std::string key);
// The robust mark's key from a file: its first line, a CR before the line
// feed dropped. Refused when empty or longer than 64 KiB; EPlatformError
// when the file cannot be read (a folder is "Cannot open file", EISDIR).
std::string ReadKeyFile(const std::string& file);

// The robust mark's payload: 1 to 8 bytes of UTF-8 without control
// characters, or a whole number from 0 to 2^64 - 1 (decimal, or 0x and
// hexadecimal digits).
TRobustPayload PayloadFromText(std::string_view text);
TRobustPayload PayloadFromId(std::string_view number);

// The robust mark's strength, from kRobustMinStrength to kRobustMaxStrength.
double StrengthFrom(std::string_view text);
double CheckedStrength(double strength);

// Threads for a batch or the attack bench: 1 to 4096; 0 stands for one per core.
unsigned JobsFrom(std::string_view text);
unsigned CheckedJobs(long long jobs);
// The seed of the noise attacks: 0 to 2^64 - 1.
std::uint64_t SeedFrom(std::string_view text);
// A list of attacks as ParseAttackList reads it.
std::vector<TAttackSpec> AttackListFrom(std::string_view text);
// The attacks a bench runs when none are named: the standard set for the
// hidden bits, the sharing set for the robust mark.
std::vector<TAttackSpec> DefaultAttacks(TMarkScheme scheme);
// "hidden" or "robust".
TMarkScheme SchemeFrom(std::string_view name);

// The seal's block size: a whole number from kSealMinBlock to kSealMaxBlock.
int SealBlockFrom(std::string_view text);
int CheckedSealBlock(long long block);

// A bit plane's channel (r, g, b, grey) and bit (0 to 7).
TPlaneChannel PlaneChannelFrom(std::string_view text);
int PlaneBitFrom(std::string_view text);

// A file an operation reads or writes, with the role the user knows it by.
struct TRoleFile {
  std::string role;  // "source", "output", "list file"
  std::string path;
};

// Whether two names lead to one file: the same device and inode when both
// exist, the same resolved path when neither does yet.
bool SameFile(const std::string& a, const std::string& b);

// The first of written that is one of read or another of written, as the
// error to show ("the output X is the source Y; saving would replace the
// source"); empty when none is. A device or FIFO written is never a clash.
std::string WriteClash(const std::vector<TRoleFile>& read, const std::vector<TRoleFile>& written);

// Refuses, before any work, a write that would replace a file read or
// another file written, and a picture (the first written) in a format not
// written (the output format).
void RefuseWrites(const std::vector<TRoleFile>& read, const std::vector<TRoleFile>& written);

// The three record list files of a folder, in the order they are written.
std::vector<TRoleFile> ListFiles(const std::string& dir);

}  // namespace tessaly
