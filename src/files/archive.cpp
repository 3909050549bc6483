// Reading and writing the plan file container, with re-linking of joined ends.
#include "files/archive.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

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

// Identifier table. Files written by this program number their objects
// densely and in order, so the table is usually a plain array indexed by
// identifier, and a partner (written nearby) is found in nearby memory. Sparse
// identifiers from elsewhere are sorted and looked up by halving, so no choice
// of identifiers can make re-linking slow (a hash with a fixed function could
// be flooded with colliding ones). Either way the first object with an
// identifier wins. Its tables are sized once from the file's length (every
// registered object takes at least kMinEntryBytes of the file) and given back
// when the read ends.
class IdTable {
 public:
  // 12 bytes an entry: a set by its place in the list, an end by its pending link.
  struct Entry {
    std::uint32_t id;
    std::uint32_t offset;
    std::int32_t ref;  // >= 0: the end of pending link ref; < 0: the top-level set at list index -ref-1
    bool IsEnd() const { return ref >= 0; }
  };
  static constexpr std::size_t kMinEntryBytes = 5;  // a tag and an identifier

  explicit IdTable(std::size_t fileBytes) : entries_(fileBytes / kMinEntryBytes + 1) {}

  void Add(std::uint32_t id, std::uint32_t offset, std::int32_t ref) { entries_.push_back({id, offset, ref}); }

  // Builds the look-up; calls duplicate(entry) for every identifier seen before, in file order.
  template <class F>
  void Build(F duplicate) {
    if (entries_.empty()) return;
    std::uint32_t lo = entries_[0].id, hi = lo;
    for (const Entry& e : entries_) {
      lo = e.id < lo ? e.id : lo;
      hi = e.id > hi ? e.id : hi;
    }
    const std::uint64_t range = static_cast<std::uint64_t>(hi) - lo + 1;
    if (range <= 8 * static_cast<std::uint64_t>(entries_.size()) + 1024) {
      base_ = lo;
      direct_ = PageArray<std::int32_t>(static_cast<std::size_t>(range));
      direct_.resize_uninitialized(static_cast<std::size_t>(range));
      std::fill(direct_.begin(), direct_.end(), -1);
      for (std::size_t k = 0; k < entries_.size(); ++k) {
        std::int32_t& slot = direct_[entries_[k].id - lo];
        if (slot >= 0)
          duplicate(entries_[k]);
        else
          slot = static_cast<std::int32_t>(k);
      }
      return;
    }
    sorted_ = PageArray<std::uint32_t>(entries_.size());
    sorted_.resize_uninitialized(entries_.size());
    for (std::size_t k = 0; k < entries_.size(); ++k) sorted_[k] = static_cast<std::uint32_t>(k);
    std::sort(sorted_.begin(), sorted_.end(), [this](std::uint32_t a, std::uint32_t b) {
      return entries_[a].id != entries_[b].id ? entries_[a].id < entries_[b].id : a < b;
    });
    std::vector<std::uint32_t> later;
    for (std::size_t k = 1; k < sorted_.size(); ++k)
      if (entries_[sorted_[k]].id == entries_[sorted_[k - 1]].id) later.push_back(sorted_[k]);
    std::sort(later.begin(), later.end());
    for (std::uint32_t k : later) duplicate(entries_[k]);
  }

  const Entry* Find(std::uint32_t id) const {
    if (!direct_.empty()) {
      if (id < base_ || id - base_ >= direct_.size()) return nullptr;
      const std::int32_t k = direct_[id - base_];
      return k < 0 ? nullptr : &entries_[static_cast<std::size_t>(k)];
    }
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), id,
                                     [this](std::uint32_t k, std::uint32_t v) { return entries_[k].id < v; });
    if (it == sorted_.end() || entries_[*it].id != id) return nullptr;
    return &entries_[*it];
  }

 private:
  PageArray<Entry> entries_;
  std::uint32_t base_ = 0;
  PageArray<std::int32_t> direct_;
  PageArray<std::uint32_t> sorted_;
};

// A connection end waiting for its partner. The objects themselves are written
// only at the end, from what the identifiers resolved to.
struct PendingLink {
  TZefConnect* end;
  TZefSet* owner;
  TZefSet* toSet;
  std::uint32_t partner, partnerSet;
  std::uint32_t offset;
  std::int32_t partnerLink;  // the partner's own pending link; -1 while unresolved
};

// An end record with its tag and identifier; no other end can share these bytes.
constexpr std::size_t kMinEndBytes = 5 + 40;

class Reader {
 public:
  Reader(std::string_view bytes, OwnedList& list)
      : bytes_(bytes),
        r_(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        list_(list),
        ids_(bytes.size()),
        links_(bytes.size() / kMinEndBytes + 1) {}

  PlanReadStatus Run() {
    ReadEntries();
    FlushSkipped();
    Relink();
    return std::move(status_);
  }

 private:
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

  // Reads one record into o; false (and the reader stops) when the record is unusable.
  bool ReadRecordOf(TZefObj& o) {
    r_.refEnd = nullptr;
    o.ReadRecord(r_);
    for (auto& [p, off] : r_.repaired)
      Report(p == RecordProblem::StringTooLong ? ReadProblem::StringTooLong : ReadProblem::Truncated, off);
    r_.repaired.clear();
    if (!r_.Failed()) return true;
    Stop(r_.FatalProblem() == RecordProblem::BadVertexCount ? ReadProblem::BadVertexCount : ReadProblem::Truncated,
         r_.FatalOffset());
    return false;
  }

  void ReadEntries() {
    while (!r_.AtEnd() && !status_.stopped) {
      const std::size_t at = r_.Offset();
      const std::uint8_t tag = r_.U8();
      if (tag == TZefArchive::kSettingTag) {
        FlushSkipped();
        auto s = std::make_unique<TZefSetting>();
        if (!ReadRecordOf(*s)) return;
        list_.push_back(std::move(s));
        continue;
      }
      ObjPtr obj = MakeTopLevel(tag);
      if (!obj) {
        // An unknown or misplaced byte between objects: skip it and go on.
        if (skipped_ == 0) skipStart_ = at;
        ++skipped_;
        continue;
      }
      FlushSkipped();
      const std::size_t idAt = r_.Offset();
      const std::uint32_t id = r_.U32();
      if (r_.Failed() || !ReadRecordOf(*obj)) {
        if (r_.Failed() && !status_.stopped) Stop(ReadProblem::Truncated, r_.FatalOffset());
        return;
      }
      auto* set = static_cast<TZefSet*>(obj.get());
      const std::size_t index = list_.size();
      list_.push_back(std::move(obj));
      ids_.Add(id, static_cast<std::uint32_t>(idAt), -1 - static_cast<std::int32_t>(index));
      ReadItems(*set);
    }
  }

  void ReadItems(TZefSet& owner) {
    owner.Items.reserve(PeekItemCount(r_.Offset()));
    for (;;) {
      if (r_.AtEnd()) {
        Stop(ReadProblem::Truncated, r_.Offset());
        return;
      }
      const std::size_t at = r_.Offset();
      const std::uint8_t tag = r_.U8();
      if (tag == 0) return;
      ObjPtr item = MakeItem(tag);
      if (!item) {
        Stop(ReadProblem::BadItemTag, at, tag);
        return;
      }
      if (owner.Items.size() >= static_cast<std::size_t>(TZefSet::kMaxItems)) {
        Stop(ReadProblem::TooManyItems, at);
        return;
      }
      const std::size_t idAt = r_.Offset();
      const std::uint32_t id = r_.U32();
      if (r_.Failed()) {
        Stop(ReadProblem::Truncated, r_.FatalOffset());
        return;
      }
      if (!ReadRecordOf(*item)) return;
      auto* end = r_.refEnd == item.get() ? r_.refEnd : nullptr;
      owner.Items.push_back(std::move(item));
      if (end && r_.refPartner != 0) {
        const auto link = static_cast<std::int32_t>(links_.size());
        links_.push_back({end, &owner, nullptr, r_.refPartner, r_.refPartnerSet, static_cast<std::uint32_t>(at), -1});
        ids_.Add(id, static_cast<std::uint32_t>(idAt), link);
      }
    }
  }

  TZefSet* SetAt(const IdTable::Entry& e) const {
    return static_cast<TZefSet*>(list_[static_cast<std::size_t>(-1 - e.ref)].get());
  }

  // Re-linking works on the table of pending links and the identifier table
  // alone, so it does not chase pointers through the freshly read objects.
  // Only ends are registered as ends, and only top-level sets as sets, which
  // is how a reference of the wrong kind is recognised.
  void Relink() {
    ids_.Build([this](const IdTable::Entry& e) { Report(ReadProblem::DuplicateId, e.offset, e.id); });
    for (std::size_t k = 0; k < links_.size(); ++k) {
      PendingLink& l = links_[k];
      const IdTable::Entry* p = ids_.Find(l.partner);
      const IdTable::Entry* s = ids_.Find(l.partnerSet);
      const bool partnerIsEnd = p && p->IsEnd();
      const bool setIsSet = s && !s->IsEnd();
      if ((p && !partnerIsEnd) || (s && !setIsSet) || (p && p->ref == static_cast<std::int32_t>(k))) {
        Report(ReadProblem::BadReference, l.offset, l.partner);
        continue;
      }
      if (!partnerIsEnd) continue;  // names nothing in this file: a free end
      l.partnerLink = p->ref;
      l.toSet = setIsSet ? SetAt(*s) : nullptr;
    }
    // A join holds both ways: an end whose partner does not point back, or whose
    // partner set does not own the partner, would leave a dangling reference once
    // one of the pieces is deleted. Such a half join is dissolved.
    for (std::size_t k = 0; k < links_.size(); ++k) {
      PendingLink& l = links_[k];
      if (l.partnerLink < 0) {
        l.end->Partner = nullptr;
        l.end->PartnerSet = nullptr;
        continue;
      }
      const PendingLink& back = links_[static_cast<std::size_t>(l.partnerLink)];
      const bool mutual =
          back.partnerLink == static_cast<std::int32_t>(k) && back.toSet == l.owner && l.toSet == back.owner;
      if (!mutual) Report(ReadProblem::BadReference, l.offset, l.partner);
      l.end->Partner = mutual ? back.end : nullptr;
      l.end->PartnerSet = mutual ? l.toSet : nullptr;
    }
  }

  // Counts the item entries ahead so a set's list is allocated once. Stops at
  // anything unexpected; the real read then reports it.
  std::size_t PeekItemCount(std::size_t pos) const {
    std::size_t count = 0;
    while (pos < bytes_.size()) {
      const std::uint8_t tag = static_cast<std::uint8_t>(bytes_[pos]);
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
          if (pos + 5 + 12 > bytes_.size()) return count;
          std::int16_t last;
          std::memcpy(&last, bytes_.data() + pos + 5 + 10, 2);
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

  std::string_view bytes_;
  RecordReader r_;
  OwnedList& list_;
  IdTable ids_;
  PageArray<PendingLink> links_;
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

PlanReadStatus TZefArchive::ReadPlanBytes(std::string_view bytes, OwnedList& List) {
  if (bytes.size() < kHeader.size() || bytes.substr(0, kHeader.size()) != kHeader)
    return Refused(ReadProblem::NotPlanFile);
  // Offsets are kept in 32 bits; no plan comes near that, and the files read are far smaller.
  if (bytes.size() > 0xFFFFFFFFu) return Refused(ReadProblem::TooLarge);
  const std::size_t before = List.size();
  try {
    Reader reader(bytes.substr(kHeader.size()), List);
    PlanReadStatus s = reader.Run();
    for (ReadIssue& i : s.issues) i.offset += kHeader.size();
    return s;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Memory ran out: a read fault like any other. Nothing of the file is kept,
  // and what the list held before stays.
  List.erase(List.begin() + static_cast<std::ptrdiff_t>(before), List.end());
  return Refused(ReadProblem::OutOfMemory);
}

PlanReadStatus TZefArchive::ReadPlan(const std::string& FileName, OwnedList& List) {
  // The file's bytes, its working tables and nothing else of the read outlive it.
  FileInMemory bytes;
  switch (ReadWholeFile(FileName, bytes)) {
    case FileRead::Ok: break;
    case FileRead::Unreadable: return Refused(ReadProblem::NoFile);
    case FileRead::NotRegular: return Refused(ReadProblem::NotRegularFile);
    case FileRead::TooLarge: return Refused(ReadProblem::TooLarge);
    case FileRead::OutOfMemory: return Refused(ReadProblem::OutOfMemory);
  }
  return ReadPlanBytes(bytes.View(), List);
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
