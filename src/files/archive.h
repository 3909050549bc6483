// The plan file: reads and writes plans, library pieces, the clipboard and the undo data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/safe_write.h"
#include "model/objects.h"

namespace zefkon {

// What a read found wrong, and where.
enum class ReadProblem : std::uint8_t {
  NoFile,          // missing or unreadable
  NotPlanFile,     // the header is not a plan file's
  NotRegularFile,  // a folder, device, pipe or socket: refused unread
  TooLarge,        // larger than any plan can be: refused unread
  OutOfMemory,     // memory ran out while reading; nothing was kept
  Truncated,       // the file ends inside an object or before an end mark
  BadItemTag,      // an item tag outside the item set; the rest cannot be read
  StringTooLong,   // a text's length byte exceeds its capacity; the text was cut
  BadVertexCount,  // a polygon claims more vertices than it may hold; the rest cannot be read
  TooManyItems,    // a set with more items than a 16-bit counter holds; the rest cannot be read
  DuplicateId,     // an identifier used twice; the first one counts
  BadReference,    // a connection names an object of the wrong kind, or a one-sided join; it is cleared
  SkippedBytes,    // unknown bytes between objects were skipped
};

struct ReadIssue {
  ReadProblem problem;
  std::size_t offset;           // byte offset in the file
  std::uint32_t value = 0;      // the tag, identifier or byte count it concerns
  std::string Message() const;  // German
};

struct PlanReadStatus {
  std::vector<ReadIssue> issues;
  std::size_t issuesLeftOut = 0;  // beyond the ones kept
  bool clean() const { return issues.empty(); }
  // The file is missing, refused or no plan at all: nothing was read, nothing can be salvaged.
  bool NothingRead() const {
    for (const ReadIssue& i : issues) switch (i.problem) {
        case ReadProblem::NoFile:
        case ReadProblem::NotPlanFile:
        case ReadProblem::NotRegularFile:
        case ReadProblem::TooLarge:
        case ReadProblem::OutOfMemory: return true;
        default: break;
      }
    return false;
  }
  // True when a fault stopped the reader before the end of the file.
  bool stopped = false;
  // All issues as German lines.
  std::string Message() const;
};

class TZefArchive {
 public:
  static constexpr std::string_view kHeader{"\x07ZefV0.0", 8};
  static constexpr std::uint8_t kSettingTag = 26;

  virtual ~TZefArchive() = default;
  // Appends every top-level object of the file to List, in file order; never clears List.
  virtual PlanReadStatus ReadPlan(const std::string& FileName, OwnedList& List);
  // Writes every object of List; the old file stays as it was when writing fails.
  virtual WriteStatus WritePlan(const std::string& FileName, const OwnedList& List);
  WriteStatus WritePlan(const std::string& FileName, const std::vector<TZefObj*>& List,
                        const WriteOptions& options = {});

  static PlanReadStatus ReadPlanBytes(std::string_view bytes, OwnedList& List);
  static void SerializePlan(const OwnedList& List, std::string& out);
  static void SerializePlan(const std::vector<TZefObj*>& List, std::string& out);
};

// Plans are read through a window of this size; the file never stands in memory whole.
constexpr std::size_t kPlanReadWindow = std::size_t{256} << 10;

// ReadPlan through a window of windowBytes; tests use small windows to cut records at its edges.
PlanReadStatus ReadPlanThroughWindow(const std::string& FileName, OwnedList& List, std::size_t windowBytes);

// The tag a top-level object is written with; 0 for an object that cannot stand at top level.
std::uint8_t TopLevelTag(const TZefObj* o);
// The tag an item is written with; 0 for an object that cannot be an item.
std::uint8_t ItemTag(const TZefObj* o);

}  // namespace zefkon
