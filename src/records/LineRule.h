// TLineRule: the lines of a list given by a rule instead of being stored:
// line i in the order the lines are added, and, once sorted, line i in the
// order of the ordering rule. A list that shows a rule (TRecordList::ShowView)
// only counts the lines added; each is formatted when read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/RecordLine.h"

namespace tessaly {

class TLineRule {
 public:
  virtual ~TLineRule() = default;

  // The layout of every line the rule gives.
  virtual TLineKind Kind() const = 0;
  // How many lines the rule gives at most.
  virtual std::size_t Lines() const = 0;
  // The key of line i (below Lines()) in the order of addition.
  virtual std::uint64_t AddedKey(std::size_t i) const = 0;
  // Puts all Lines() lines into ascending order of their keys; false when the
  // rule cannot, and the list then sorts stored copies.
  virtual bool Sort() = 0;
  // The key of line i in sorted order, after Sort() gave true.
  virtual std::uint64_t SortedKey(std::size_t i) const = 0;
  // The keys of lines first .. first + n - 1 of one order, into out; a rule
  // that reads scattered memory fetches it ahead here.
  virtual void Keys(std::size_t first, std::size_t n, bool sorted, std::uint64_t* out) const {
    for (std::size_t i = 0; i < n; ++i) out[i] = sorted ? SortedKey(first + i) : AddedKey(first + i);
  }
  // A hint that line i of the given order will be read soon.
  virtual void Prefetch(std::size_t /*i*/, bool /*sorted*/) const {}
  // Memory of the rule's own (not of the pictures it reads).
  virtual std::size_t MemoryBytes() const { return 0; }
};

}  // namespace tessaly
