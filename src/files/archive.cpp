// Reading and writing the plan file container, with re-linking of joined ends.
#include "files/archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "files/page_memory.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/record.h"
#include "model/tracks.h"

namespace zefkon {

namespace {

constexpr std::size_t kMaxIssues = 200;

ObjPtr MakeTopLevel(std::uint8_t tag) {
  switch (tag) {
    case 10: return std::make_unique<TZefStraight>();
    case 11: return std::make_unique<TZefBumper>();
    case 12: return std::make_unique<TZefCurve>();
    case 13: return std::make_unique<TZefSwitch>();
    case 14: return std::make_unique<TZefCSwitch>();
    case 15: return std::make_unique<TZefCross>();
    case 16: return std::make_unique<TZefFlexTrack>();
    case 17: return std::make_unique<TZefSet>();
    case 18: return std::make_unique<TZefOwnTrack>();
    case 19: return std::make_unique<TZefTurnTabel>();
    case 21: return std::make_unique<TZefDSwitch>();
    case 22: return std::make_unique<TZefMoveTabel>();
    default: return nullptr;
  }
}

bool IsTopLevelTag(std::uint8_t tag) { return (tag >= 10 && tag <= 19) || tag == 21 || tag == 22; }

bool IsItemTag(std::uint8_t tag) {
  return (tag >= 1 && tag <= 4) || tag == 16 || tag == 20 || (tag >= 23 && tag <= 25);
}

ObjPtr MakeItem(std::uint8_t tag) {
  switch (tag) {
    case 1: return std::make_unique<TZefLine>();
    case 2: return std::make_unique<TZefFillRect>();
    case 3: return std::make_unique<TZefName>();
    case 4: return std::make_unique<TZefConnect>();
    case 16: return std::make_unique<TZefFlexTrack>();
    case 20: return std::make_unique<TZefCircle>();
    case 23: return std::make_unique<TZefPoint>();
    case 24: return std::make_unique<TZefFillPoly>();
    case 25: return std::make_unique<TZefText>();
    default: return nullptr;
  }
}

// Where the reader's bytes come from: all of them already in memory, or a file read through a
// window of its own. The window holds every record whole while it is read; it is refilled
// between records, so the file never stands in memory whole and the plan's objects are the only
// memory a read grows with.
class ByteSource {
 public:
  // A fault of the file itself while it is read (unreadable, or grown past the limit).
  struct Fault {
    FileRead why;
  };

  explicit ByteSource(std::string_view all)
      : data_(reinterpret_cast<const std::uint8_t*>(all.data())), size_(all.size()), eof_(true) {}
  ByteSource(int fd, std::size_t window, std::size_t maxBytes)
      : fd_(fd), window_(window < 16 ? 16 : window), maxBytes_(maxBytes) {}
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  const std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  // The file offset of Data()[0].
  std::size_t Start() const { return start_; }
  // True once the window reaches the end of the file.
  bool Eof() const { return eof_; }

  // Reads the rest of the file without keeping it, for the faults it may show.
  void Drain() {
    while (!eof_) Ensure(start_ + size_, window_);
  }

  // Makes at least want bytes from file offset pos stand in the window, or all that remain.
  // Bytes before pos may be dropped. Throws Fault or std::bad_alloc.
  void Ensure(std::size_t pos, std::size_t want) {
    if (eof_ || start_ + size_ >= pos + want) return;
    const std::size_t keep = start_ + size_ - pos;
    std::size_t capacity = buffer_.capacity();
    while (capacity < want || capacity < window_) capacity = capacity ? 2 * capacity : window_;
    if (capacity != buffer_.capacity()) {
      // Its pages stay with the thread for the next read, as the reader's tables do.
      PageArray<std::uint8_t> bigger(capacity, false, true);
      if (keep > 0) std::memcpy(bigger.data(), data_ + (pos - start_), keep);
      buffer_ = std::move(bigger);
    } else if (keep > 0) {
      std::memmove(buffer_.data(), data_ + (pos - start_), keep);
    }
    data_ = buffer_.data();
    start_ = pos;
    size_ = keep;
    while (size_ < buffer_.capacity()) {
      const ssize_t n = ::read(fd_, buffer_.data() + size_, buffer_.capacity() - size_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw Fault{FileRead::Unreadable};
      if (n == 0) {
        eof_ = true;
        break;
      }
      size_ += static_cast<std::size_t>(n);
      if (start_ + size_ > maxBytes_) throw Fault{FileRead::TooLarge};
    }
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0, start_ = 0;
  bool eof_ = false;
  int fd_ = -1;
  std::size_t window_ = 0, maxBytes_ = 0;
  PageArray<std::uint8_t> buffer_;
};

// A connection end waiting for its partner keeps what re-linking needs in its own two link
// fields, which hold nothing else until re-linking writes them: the identifiers it names in one,
// and its own identifier (later its re-linking state) and file offset in the other. The plan's
// own memory thus holds the pending links, and the reader needs no table of its own for them.
// Objects in this state are only ever destroyed (when a read fails) or re-linked; nothing else
// sees them.
struct PendingEnd {
  static_assert(sizeof(TZefConnect*) == 8 && sizeof(TZefSet*) == 8, "two identifiers fit a link field");
  // Its state, once the identifier table stands: still waiting for re-linking.
  static constexpr std::uint32_t kWaiting = 1;

  static std::uint64_t Bits(const void* field) {
    std::uint64_t v;
    std::memcpy(&v, field, 8);
    return v;
  }
  static void SetBits(void* field, std::uint64_t v) { std::memcpy(field, &v, 8); }

  static void Note(TZefConnect& e, std::uint32_t partner, std::uint32_t partnerSet, std::uint32_t id,
                   std::uint32_t offset) {
    SetBits(&e.Partner, partner | std::uint64_t{partnerSet} << 32);
    SetBits(&e.PartnerSet, id | std::uint64_t{offset} << 32);
  }
  // A noted end names a partner (its identifier is never 0); a free end holds null.
  static bool Noted(const TZefConnect& e) { return e.Partner != nullptr; }
  static std::uint32_t Partner(const TZefConnect& e) { return static_cast<std::uint32_t>(Bits(&e.Partner)); }
  static std::uint32_t PartnerSet(const TZefConnect& e) { return static_cast<std::uint32_t>(Bits(&e.Partner) >> 32); }
  static std::uint32_t Offset(const TZefConnect& e) { return static_cast<std::uint32_t>(Bits(&e.PartnerSet) >> 32); }
  // Before the table stands: the end's own identifier; after: its state.
  static std::uint32_t Low(const TZefConnect& e) { return static_cast<std::uint32_t>(Bits(&e.PartnerSet)); }
  static void SetState(TZefConnect& e, std::uint32_t state) {
    SetBits(&e.PartnerSet, state | (Bits(&e.PartnerSet) & 0xFFFFFFFF00000000ull));
  }
  // Real links are pointers to objects, whose low bit is never set.
  static bool Waiting(const TZefConnect& e) { return (Low(e) & kWaiting) != 0; }
};

// What a registered identifier stands for: 0 nothing, a top-level set by its index among the
// entries read, or an end by its number among all items read (counted over every set).
using Slot = std::uint32_t;
constexpr Slot kSetSlot = 0x80000000u;
constexpr Slot SetSlot(std::size_t entry) { return kSetSlot | static_cast<Slot>(entry); }
constexpr Slot EndSlot(std::size_t item) { return static_cast<Slot>(item + 1); }
constexpr bool IsSetSlot(Slot s) { return (s & kSetSlot) != 0; }

// Every top-level entry read: where its items start in the count of all items, and for a set
// its identifier and the identifier's file offset.
struct EntryNote {
  std::uint32_t firstItem;
  std::uint32_t id;
  std::uint32_t idOffset;
  static constexpr std::uint32_t kNoSet = 0xFFFFFFFFu;  // idOffset of a settings entry
};

// The smallest top-level entry: a tag, an identifier, the set record and the end mark.
constexpr std::size_t kMinEntryBytes = 1 + 4 + 12 + 1;
// The smallest item: a tag, an identifier and a point's record.
constexpr std::size_t kMinItemBytes = 1 + 4 + 20;
// The reader's tables are made of large pages (a few faults instead of thousands) for files from
// this size on; below it the large page they would round up to weighs more than the faults.
constexpr std::size_t kLargeTablesFrom = std::size_t{16} << 20;
// Below this size the tables' memory stays with the thread for the next read (at most a few
// megabytes): reading a plan again then faults in no page of them.
constexpr std::size_t kKeepTablesBelow = std::size_t{64} << 20;
constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Every record a sound file holds fits this; a longer one makes the window grow.
constexpr std::size_t kRecordLookahead = 4096;

class Reader {
 public:
  // Reads from file offset start on; sizeHint is the file's size as far as it is known.
  Reader(ByteSource& src, std::size_t start, std::size_t sizeHint, OwnedList& list)
      : src_(src),
        list_(list),
        before_(list.size()),
        large_(sizeHint >= kLargeTablesFrom),
        keep_(sizeHint < kKeepTablesBelow),
        notes_(sizeHint / kMinEntryBytes + 2, large_, keep_),
        endBits_(sizeHint / kMinItemBytes / 64 + 2) {
    Rewind(start);
  }

  PlanReadStatus Run() {
    ReadEntries();
    FlushSkipped();
    Relink();
    return std::move(status_);
  }

 private:
  std::size_t At() const { return base_ + r_.Offset(); }
  std::size_t Abs(std::size_t relative) const { return base_ + relative; }

  // Continues reading at file offset pos with at least want bytes ahead, or all that remain.
  void Rewind(std::size_t pos, std::size_t want = kRecordLookahead) {
    src_.Ensure(pos, want);
    const std::size_t skip = pos - src_.Start();
    r_ = RecordReader(src_.Data() + skip, src_.Size() - skip);
    base_ = pos;
  }
  // Before each entry and item: the next record stands whole in the window, or the file ends.
  void Ahead() {
    if (!src_.Eof() && r_.Remaining() < kRecordLookahead) Rewind(At());
  }

  void Report(ReadProblem p, std::size_t offset, std::uint32_t value = 0) {
    if (status_.issues.size() < kMaxIssues)
      status_.issues.push_back({p, offset, value});
    else
      ++status_.issuesLeftOut;
  }

  void Stop(ReadProblem p, std::size_t offset, std::uint32_t value = 0) {
    FlushSkipped();
    Report(p, offset, value);
    status_.stopped = true;
  }

  void FlushSkipped() {
    if (skipped_ > 0) Report(ReadProblem::SkippedBytes, skipStart_, static_cast<std::uint32_t>(skipped_));
    skipped_ = 0;
  }

  // Reads one record into a fresh object from make; null (and the reader stops) when the
  // record is unusable. A record that runs past the window is read again from a larger one,
  // so only the end of the file can cut it.
  template <class Make>
  ObjPtr ReadRecordOf(Make make) {
    const std::size_t from = At();
    std::size_t want = kRecordLookahead;
    for (;;) {
      ObjPtr o = make();
      r_.refEnd = nullptr;
      r_.repaired.clear();
      o->ReadRecord(r_);
      if (r_.Failed() && r_.FatalProblem() == RecordProblem::Truncated && !src_.Eof()) {
        want = 2 * std::max(want, src_.Start() + src_.Size() - from);
        Rewind(from, want);
        continue;
      }
      for (auto& [p, off] : r_.repaired)
        Report(p == RecordProblem::StringTooLong ? ReadProblem::StringTooLong : ReadProblem::Truncated, Abs(off));
      r_.repaired.clear();
      if (!r_.Failed()) return o;
      Stop(r_.FatalProblem() == RecordProblem::BadVertexCount ? ReadProblem::BadVertexCount : ReadProblem::Truncated,
           Abs(r_.FatalOffset()));
      return nullptr;
    }
  }

  void Note(std::uint32_t id, std::uint32_t idOffset) {
    if (notes_.size() == notes_.capacity()) {
      // Only a file that grew while it was read has more entries than its size allowed for.
      PageArray<EntryNote> more(2 * notes_.capacity(), large_, keep_);
      std::memcpy(more.data(), notes_.data(), notes_.size() * sizeof(EntryNote));
      more.resize_uninitialized(notes_.size());
      notes_ = std::move(more);
    }
    notes_.push_back({static_cast<std::uint32_t>(items_), id, idOffset});
  }

  // One bit for each item read, set for the noted ends: re-linking visits them without touching
  // any other item.
  void NextEndBits() {
    if (endBits_.size() == endBits_.capacity()) {
      PageArray<std::uint64_t> more(2 * endBits_.capacity() + 1);
      std::memcpy(more.data(), endBits_.data(), endBits_.size() * sizeof(std::uint64_t));
      more.resize_uninitialized(endBits_.size());
      endBits_ = std::move(more);
    }
    endBits_.push_back(0);
  }

  void Register(std::uint32_t id) {
    lo_ = registered_ == 0 || id < lo_ ? id : lo_;
    hi_ = registered_ == 0 || id > hi_ ? id : hi_;
    ++registered_;
  }

  void ReadEntries() {
    for (;;) {
      Ahead();
      if (r_.AtEnd() || status_.stopped) return;
      const std::size_t at = At();
      const std::uint8_t tag = r_.U8();
      if (tag == TZefArchive::kSettingTag) {
        FlushSkipped();
        ObjPtr s = ReadRecordOf([] { return std::make_unique<TZefSetting>(); });
        if (!s) return;
        Note(0, EntryNote::kNoSet);
        list_.push_back(std::move(s));
        continue;
      }
      if (!IsTopLevelTag(tag)) {
        // An unknown or misplaced byte between objects: skip it and go on.
        if (skipped_ == 0) skipStart_ = at;
        ++skipped_;
        continue;
      }
      FlushSkipped();
      const std::size_t idAt = At();
      const std::uint32_t id = r_.U32();
      if (r_.Failed()) {
        Stop(ReadProblem::Truncated, Abs(r_.FatalOffset()));
        return;
      }
      ObjPtr obj = ReadRecordOf([tag] { return MakeTopLevel(tag); });
      if (!obj) return;
      auto* set = static_cast<TZefSet*>(obj.get());
      Note(id, static_cast<std::uint32_t>(idAt));
      Register(id);
      list_.push_back(std::move(obj));
      ReadItems(*set);
    }
  }

  void ReadItems(TZefSet& owner) {
    Ahead();
    owner.Items.reserve(PeekItemCount());
    for (;;) {
      Ahead();
      if (r_.AtEnd()) {
        Stop(ReadProblem::Truncated, At());
        return;
      }
      const std::size_t at = At();
      const std::uint8_t tag = r_.U8();
      if (tag == 0) return;
      if (!IsItemTag(tag)) {
        Stop(ReadProblem::BadItemTag, at, tag);
        return;
      }
      if (owner.Items.size() >= static_cast<std::size_t>(TZefSet::kMaxItems)) {
        Stop(ReadProblem::TooManyItems, at);
        return;
      }
      const std::uint32_t id = r_.U32();
      if (r_.Failed()) {
        Stop(ReadProblem::Truncated, Abs(r_.FatalOffset()));
        return;
      }
      ObjPtr item = ReadRecordOf([tag] { return MakeItem(tag); });
      if (!item) return;
      TZefConnect* end = r_.refEnd == item.get() ? r_.refEnd : nullptr;
      owner.Items.push_back(std::move(item));
      if (items_ % 64 == 0) NextEndBits();
      if (end && r_.refPartner != 0) {
        PendingEnd::Note(*end, r_.refPartner, r_.refPartnerSet, id, static_cast<std::uint32_t>(at));
        endBits_[items_ / 64] |= std::uint64_t{1} << (items_ % 64);
        Register(id);
      }
      ++items_;
    }
  }

  TZefSet* EntrySet(std::size_t entry) const { return static_cast<TZefSet*>(list_[before_ + entry].get()); }

  // Calls f(end, entry, item number) for every noted end, in file order, and set(entry) for
  // every set just before its ends. The ends lie all over the plan's memory, mostly out of the
  // cache: each is fetched a few steps before it is visited, so that the misses overlap instead
  // of following one another.
  template <class F, class S = void (*)(std::size_t)>
  void EachNotedEnd(F f, S set = [](std::size_t) {}) {
    struct Step {
      TZefConnect* end;  // null: the set of the entry
      std::size_t entry, item;
    };
    constexpr std::size_t kAhead = 8;
    Step ahead[kAhead];
    std::size_t head = 0, queued = 0;
    const auto visit = [&](const Step& s) {
      if (!s.end)
        set(s.entry);
      else if (PendingEnd::Noted(*s.end))
        f(*s.end, s.entry, s.item);
    };
    const auto queue = [&](const Step& s) {
      if (queued < kAhead) {
        ahead[(head + queued++) % kAhead] = s;
        return;
      }
      visit(ahead[head]);
      ahead[head] = s;
      head = (head + 1) % kAhead;
    };
    const std::size_t entries = notes_.empty() ? 0 : notes_.size() - 1;
    for (std::size_t j = 0; j < entries; ++j) {
      // A set's list of items is two steps from its entry: the set, then the list.
      if (j + 2 * kAhead < entries) __builtin_prefetch(&EntrySet(j + 2 * kAhead)->Items);
      if (j + kAhead < entries) __builtin_prefetch(EntrySet(j + kAhead)->Items.data());
      if (notes_[j].idOffset == EntryNote::kNoSet) continue;
      queue({nullptr, j, 0});
      const std::size_t first = notes_[j].firstItem, last = notes_[j + 1].firstItem;
      const OwnedList* items = nullptr;
      for (std::size_t g = first; g < last; ++g)
        if ((endBits_[g / 64] >> (g % 64)) & 1) {
          if (!items) items = &EntrySet(j)->Items;
          auto* e = static_cast<TZefConnect*>((*items)[g - first].get());
          __builtin_prefetch(&e->Partner, 1);
          queue({e, j, g});
        }
    }
    for (std::size_t k = 0; k < queued; ++k) visit(ahead[(head + k) % kAhead]);
  }

  // The identifier table. Files written by this program number their objects densely, so
  // the table is usually a plain array indexed by identifier. Sparse identifiers from elsewhere
  // are sorted and looked up by halving, so no choice of identifiers can make re-linking slow
  // (a hash with a fixed function could be flooded with colliding ones). Either way the first
  // object with an identifier wins; every later one is reported, in file order.
  void BuildTable() {
    if (registered_ == 0) return;
    const std::uint64_t range = std::uint64_t{hi_} - lo_ + 1;
    if (range <= 8 * registered_ + 1024) {
      PlaceDirect(static_cast<std::size_t>(range));
      const auto add = [this](std::uint32_t id, Slot slot, std::uint32_t idOffset) {
        Slot& s = direct_[id - lo_];
        if (s != 0)
          Report(ReadProblem::DuplicateId, idOffset, id);
        else
          s = slot;
      };
      // Sets and ends are entered in file order, so a set comes before its own ends.
      EachNotedEnd(
          [&](TZefConnect& e, std::size_t, std::size_t item) {
            add(PendingEnd::Low(e), EndSlot(item), PendingEnd::Offset(e) + 1);
            PendingEnd::SetState(e, PendingEnd::kWaiting);
          },
          [&](std::size_t j) { add(notes_[j].id, SetSlot(j), notes_[j].idOffset); });
      return;
    }
    sorted_ = PageArray<Sorted>(registered_, large_, keep_);
    EachNotedEnd(
        [this](TZefConnect& e, std::size_t, std::size_t item) {
          sorted_.push_back({PendingEnd::Low(e), EndSlot(item), PendingEnd::Offset(e) + 1});
          PendingEnd::SetState(e, PendingEnd::kWaiting);
        },
        [this](std::size_t j) { sorted_.push_back({notes_[j].id, SetSlot(j), notes_[j].idOffset}); });
    // File offsets are unique and in file order, so the first of equal identifiers leads.
    std::sort(sorted_.begin(), sorted_.end(),
              [](const Sorted& a, const Sorted& b) { return a.id != b.id ? a.id < b.id : a.offset < b.offset; });
    std::vector<std::pair<std::uint32_t, std::uint32_t>> later;  // offset, identifier
    for (std::size_t k = 1; k < sorted_.size(); ++k)
      if (sorted_[k].id == sorted_[k - 1].id) later.emplace_back(sorted_[k].offset, sorted_[k].id);
    std::sort(later.begin(), later.end());
    for (auto [offset, id] : later) Report(ReadProblem::DuplicateId, offset, id);
  }

  // The table by identifier goes behind the notes, in their own block, where it fits (it does for
  // every file this program writes): the large page the notes end in holds its start at no cost,
  // and only the whole large pages it fills are made large, so it takes no more memory than it
  // holds and few faults.
  void PlaceDirect(std::size_t n) {
    const std::size_t used = notes_.size() * sizeof(EntryNote), end = used + n * sizeof(Slot);
    if (end <= notes_.capacity() * sizeof(EntryNote)) {
      char* block = reinterpret_cast<char*>(notes_.data());
      direct_ = reinterpret_cast<Slot*>(block + used);
      const std::size_t lastPage = end / kLargePage * kLargePage;
      if (large_ && end > lastPage && lastPage >= (used + kLargePage - 1) / kLargePage * kLargePage)
        UseSmallPages(block + lastPage, end - lastPage);
    } else {
      ownDirect_ = PageArray<Slot>(n, large_, keep_);
      direct_ = ownDirect_.data();
    }
    directSize_ = n;
    std::fill(direct_, direct_ + n, Slot{0});
  }

  Slot Find(std::uint32_t id) const {
    if (direct_) return id < lo_ || id - lo_ >= directSize_ ? 0 : direct_[id - lo_];
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), id,
                                     [](const Sorted& s, std::uint32_t v) { return s.id < v; });
    return it == sorted_.end() || it->id != id ? 0 : it->slot;
  }

  // The end an end slot stands for, when it is an item of the set of entry j; null otherwise.
  TZefConnect* EndIn(Slot end, std::size_t j) const {
    const std::size_t item = end - 1;
    if (item < notes_[j].firstItem || item >= notes_[j + 1].firstItem) return nullptr;
    return static_cast<TZefConnect*>(EntrySet(j)->Items[item - notes_[j].firstItem].get());
  }

  // Re-linking works on the identifier table and the ends' own fields. Only ends are
  // registered as ends, and only top-level sets as sets, which is how a reference of the
  // wrong kind is recognised. A join holds both ways: an end whose partner does not point back,
  // or whose partner set does not own the partner, would leave a dangling reference once one
  // of the pieces is deleted. Such a half join is dissolved.
  void Relink() {
    Note(0, EntryNote::kNoSet);  // where the items of the last entry end
    BuildTable();
    // One pass in file order. References of the wrong kind, and ends naming themselves, are
    // reported as they come; half joins after them all, so they are noted aside (as many as
    // can be shown, and their number).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> halfJoins;  // offset, partner
    std::size_t halfJoinsLeftOut = 0;
    EachNotedEnd([&](TZefConnect& e, std::size_t j, std::size_t item) {
      if (!PendingEnd::Waiting(e)) return;  // joined from its partner already
      const Slot p = Find(PendingEnd::Partner(e)), s = Find(PendingEnd::PartnerSet(e));
      TZefConnect* partner = nullptr;
      if ((p != 0 && IsSetSlot(p)) || (s != 0 && !IsSetSlot(s)) || p == EndSlot(item)) {
        Report(ReadProblem::BadReference, PendingEnd::Offset(e), PendingEnd::Partner(e));
      } else if (p != 0) {
        // The partner points back, and each set owns the other's end. A partner before this
        // end was settled already: joined to another end, or freed, so this join is half.
        TZefConnect* named = s != 0 ? EndIn(p, s & ~kSetSlot) : nullptr;
        if (named && PendingEnd::Waiting(*named) && Find(PendingEnd::Partner(*named)) == EndSlot(item) &&
            Find(PendingEnd::PartnerSet(*named)) == SetSlot(j))
          partner = named;
        else if (halfJoins.size() < kMaxIssues)
          halfJoins.emplace_back(PendingEnd::Offset(e), PendingEnd::Partner(e));
        else
          ++halfJoinsLeftOut;
      }
      e.Partner = partner;
      e.PartnerSet = partner ? EntrySet(s & ~kSetSlot) : nullptr;
      if (partner) {
        partner->Partner = &e;
        partner->PartnerSet = EntrySet(j);
      }
    });
    for (auto [offset, partner] : halfJoins) Report(ReadProblem::BadReference, offset, partner);
    status_.issuesLeftOut += halfJoinsLeftOut;
  }

  // Counts the item entries ahead in the window so a set's list is allocated once. Stops at
  // anything unexpected; the real read then reports it.
  std::size_t PeekItemCount() const {
    const std::uint8_t* bytes = src_.Data();
    const std::size_t size = src_.Size();
    std::size_t pos = At() - src_.Start();
    std::size_t count = 0;
    while (pos < size) {
      const std::uint8_t tag = bytes[pos];
      std::size_t record = 0;
      switch (tag) {
        case 1: record = 37; break;
        case 2: record = 42; break;
        case 3: record = 27; break;
        case 4: record = 40; break;
        case 16: record = 100; break;
        case 20: record = 29; break;
        case 23: record = 20; break;
        case 25: record = 280; break;
        case 24: {
          if (pos + 5 + 12 > size) return count;
          std::int16_t last;
          std::memcpy(&last, bytes + pos + 5 + 10, 2);
          record = 12 + 16 * static_cast<std::size_t>(last < 0 ? 0 : last + 1);
          break;
        }
        default: return count;
      }
      pos += 5 + record;
      if (++count >= static_cast<std::size_t>(TZefSet::kMaxItems)) return count;
    }
    return count;
  }

  struct Sorted {
    std::uint32_t id;
    Slot slot;
    std::uint32_t offset;
  };

  ByteSource& src_;
  RecordReader r_{nullptr, 0};
  std::size_t base_ = 0;  // the file offset of r_'s first byte
  OwnedList& list_;
  const std::size_t before_;
  const bool large_, keep_;
  PageArray<EntryNote> notes_;
  PageArray<std::uint64_t> endBits_;
  std::size_t items_ = 0;
  std::size_t registered_ = 0;
  std::uint32_t lo_ = 0, hi_ = 0;
  Slot* direct_ = nullptr;
  std::size_t directSize_ = 0;
  PageArray<Slot> ownDirect_;
  PageArray<Sorted> sorted_;
  PlanReadStatus status_;
  std::size_t skipped_ = 0, skipStart_ = 0;
};

// Writes the plan into out; whenever out has grown past flushAt it is handed to
// flush (which empties it) so that a large plan never stands in memory whole.
// Stops and returns false when flush fails.
template <class List, class Get, class Flush>
bool Serialize(const List& list, Get get, std::string& out, std::size_t flushAt, Flush flush) {
  out.append(TZefArchive::kHeader);
  RecordWriter w(out);
  for (const auto& entry : list) {
    const TZefObj* o = get(entry);
    const std::uint8_t tag = TopLevelTag(o);
    if (tag == 0) continue;  // nothing but sets can stand at top level
    w.U8(tag);
    if (tag == TZefArchive::kSettingTag) {
      o->WriteRecord(w);
    } else {
      w.U32(o->Handle());
      o->WriteRecord(w);
      for (const ObjPtr& item : static_cast<const TZefSet*>(o)->Items) {
        const std::uint8_t itemTag = ItemTag(item.get());
        if (itemTag == 0) continue;  // the format has no place for it
        w.U8(itemTag);
        w.U32(item->Handle());
        item->WriteRecord(w);
        if (out.size() >= flushAt && !flush(out)) return false;
      }
      w.U8(0);
    }
    if (out.size() >= flushAt && !flush(out)) return false;
  }
  return true;
}

template <class List, class Get>
void SerializeWhole(const List& list, Get get, std::string& out) {
  Serialize(list, get, out, std::string::npos, [](std::string&) { return true; });
}

// Saving goes through a buffer of this size into the file; the buffer and the
// kernel's write size keep each other busy without holding much memory.
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

template <class List, class Get>
WriteStatus WriteStreamed(const std::string& fileName, const List& list, Get get, const WriteOptions& options = {}) {
  return WriteFileSafely(fileName, [&](const ByteSink& put) {
    std::string buffer;
    // Room for the chunk and the object that passes its end (a set of many polygons can be large).
    buffer.reserve(kWriteChunk + (kWriteChunk >> 2));
    const auto flush = [&](std::string& out) {
      const bool ok = put(out);
      out.clear();
      return ok;
    };
    return Serialize(list, get, buffer, kWriteChunk, flush) && flush(buffer);
  }, options);
}

}  // namespace

std::uint8_t TopLevelTag(const TZefObj* o) {
  if (!o) return 0;
  switch (o->Kind()) {
    case ObjKind::TurnTabel: return 19;
    case ObjKind::MoveTabel: return 22;
    case ObjKind::OwnTrack: return 18;
    case ObjKind::FlexTrack: return 16;
    case ObjKind::Bumper: return 11;
    case ObjKind::Straight: return 10;
    case ObjKind::Curve: return 12;
    case ObjKind::DSwitch: return 21;
    case ObjKind::Switch: return 13;
    case ObjKind::CSwitch: return 14;
    case ObjKind::Cross: return 15;
    case ObjKind::Setting: return 26;
    default: return IsA<TZefSet>(o) ? 17 : 0;
  }
}

std::uint8_t ItemTag(const TZefObj* o) {
  if (!o) return 0;
  switch (o->Kind()) {
    case ObjKind::FlexTrack: return 16;
    case ObjKind::Name: return 3;
    case ObjKind::Text: return 25;
    case ObjKind::Line: return 1;
    case ObjKind::Circle: return 20;
    case ObjKind::FillRect: return 2;
    case ObjKind::Point: return 23;
    case ObjKind::FillPoly: return 24;
    case ObjKind::Connect: return 4;
    default: return 0;
  }
}

std::string ReadIssue::Message() const {
  const std::string at = " (Byte " + std::to_string(offset) + ")";
  switch (problem) {
    case ReadProblem::NoFile: return "Die Datei ist nicht vorhanden oder kann nicht gelesen werden.";
    case ReadProblem::NotPlanFile: return "Die Datei ist kein Gleisplan.";
    case ReadProblem::NotRegularFile: return "Das ist keine gewöhnliche Datei (ein Ordner, Gerät oder eine Pipe).";
    case ReadProblem::TooLarge:
      return "Die Datei ist größer als " + std::to_string(kMaxReadBytes >> 30) +
             " GB und damit kein Gleisplan; sie wird nicht gelesen.";
    case ReadProblem::OutOfMemory: return "Für diese Datei reicht der Arbeitsspeicher nicht.";
    case ReadProblem::Truncated:
      return "Die Datei endet mitten in einem Objekt" + at + "; was davor stand, wurde gelesen.";
    case ReadProblem::BadItemTag:
      return "Unbekannte Elementkennung " + std::to_string(value) + at +
             "; der Rest der Datei kann nicht gelesen werden.";
    case ReadProblem::StringTooLong: return "Ein zu langer Text wurde gekürzt" + at + ".";
    case ReadProblem::BadVertexCount:
      return "Ein Vieleck hat zu viele Punkte" + at + "; der Rest der Datei kann nicht gelesen werden.";
    case ReadProblem::TooManyItems:
      return "Ein Objekt hat zu viele Elemente" + at + "; der Rest der Datei kann nicht gelesen werden.";
    case ReadProblem::DuplicateId:
      return "Die Objektkennung " + std::to_string(value) + " ist doppelt vergeben" + at + ".";
    case ReadProblem::BadReference: return "Eine fehlerhafte Gleisverbindung wurde gelöst" + at + ".";
    case ReadProblem::SkippedBytes: return std::to_string(value) + " unbekannte Byte wurden übersprungen" + at + ".";
  }
  return {};
}

std::string PlanReadStatus::Message() const {
  std::string s;
  for (const ReadIssue& i : issues) s += i.Message() + "\n";
  if (issuesLeftOut > 0) s += "… und " + std::to_string(issuesLeftOut) + " weitere Fehler.\n";
  return s;
}

namespace {

PlanReadStatus Refused(ReadProblem p) {
  PlanReadStatus s;
  s.issues.push_back({p, 0});
  s.stopped = true;
  return s;
}

}  // namespace

namespace {

// Runs the reader; memory running out is a read fault like any other: nothing of the file is
// kept, and what the list held before stays.
template <class Run>
PlanReadStatus Guarded(OwnedList& List, Run run) {
  const std::size_t before = List.size();
  ReadProblem problem = ReadProblem::OutOfMemory;
  try {
    return run();
  } catch (const ByteSource::Fault& f) {
    problem = f.why == FileRead::TooLarge ? ReadProblem::TooLarge : ReadProblem::NoFile;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  List.erase(List.begin() + static_cast<std::ptrdiff_t>(before), List.end());
  return Refused(problem);
}

}  // namespace

PlanReadStatus TZefArchive::ReadPlanBytes(std::string_view bytes, OwnedList& List) {
  if (bytes.size() < kHeader.size() || bytes.substr(0, kHeader.size()) != kHeader)
    return Refused(ReadProblem::NotPlanFile);
  // Offsets are kept in 32 bits; no plan comes near that, and the files read are far smaller.
  if (bytes.size() > 0xFFFFFFFFu) return Refused(ReadProblem::TooLarge);
  return Guarded(List, [&] {
    ByteSource src(bytes);
    return Reader(src, kHeader.size(), bytes.size(), List).Run();
  });
}

PlanReadStatus TZefArchive::ReadPlan(const std::string& FileName, OwnedList& List) {
  return ReadPlanThroughWindow(FileName, List, kPlanReadWindow);
}

PlanReadStatus ReadPlanThroughWindow(const std::string& FileName, OwnedList& List, std::size_t windowBytes) {
  KeepHeapTopForNextRead();
  int fd = -1;
  std::size_t size = 0;
  switch (OpenRegularFile(FileName, kMaxReadBytes, fd, size)) {
    case FileRead::Ok: break;
    case FileRead::Unreadable: return Refused(ReadProblem::NoFile);
    case FileRead::NotRegular: return Refused(ReadProblem::NotRegularFile);
    case FileRead::TooLarge: return Refused(ReadProblem::TooLarge);
    case FileRead::OutOfMemory: return Refused(ReadProblem::OutOfMemory);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Only the window and the plan's own objects grow with the file.
  return Guarded(List, [&] {
    ByteSource src(fd, windowBytes, kMaxReadBytes);
    src.Ensure(0, TZefArchive::kHeader.size());
    const bool plan = src.Size() >= TZefArchive::kHeader.size() &&
                      std::memcmp(src.Data(), TZefArchive::kHeader.data(), TZefArchive::kHeader.size()) == 0;
    PlanReadStatus s = plan ? Reader(src, TZefArchive::kHeader.size(), size, List).Run()
                            : Refused(ReadProblem::NotPlanFile);
    // A file is refused for what it holds as a whole (grown past the limit, unreadable) even
    // where the reader stopped early.
    src.Drain();
    return s;
  });
}

void TZefArchive::SerializePlan(const OwnedList& List, std::string& out) {
  out.reserve(out.size() + List.size() * 256);
  SerializeWhole(
      List, [](const ObjPtr& p) { return p.get(); }, out);
}

void TZefArchive::SerializePlan(const std::vector<TZefObj*>& List, std::string& out) {
  SerializeWhole(
      List, [](const TZefObj* p) { return p; }, out);
}

WriteStatus TZefArchive::WritePlan(const std::string& FileName, const OwnedList& List) {
  return WriteStreamed(FileName, List, [](const ObjPtr& p) { return p.get(); });
}

WriteStatus TZefArchive::WritePlan(const std::string& FileName, const std::vector<TZefObj*>& List,
                                   const WriteOptions& options) {
  return WriteStreamed(FileName, List, [](const TZefObj* p) { return p; }, options);
}

}  // namespace zefkon
