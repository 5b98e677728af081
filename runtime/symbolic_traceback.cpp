#include "tolvering/runtime/symbolic_traceback.hpp"

#include <dwarf.h>
#include <elfutils/libdwelf.h>
#include <elfutils/libdwfl.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/text_images.hpp"

namespace Runtime {

namespace {

// ---------------------------------------------------------------------------
// Owners of what libdw and the demangler hand us.

struct Dwfl_Closer {
  void operator()(Dwfl* session) const noexcept { dwfl_end(session); }
};
using Dwfl_Session = std::unique_ptr<Dwfl, Dwfl_Closer>;

// dwarf_getscopes_die and realpath return malloc'd memory.
struct Malloc_Freer {
  void operator()(void* block) const noexcept { std::free(block); }
};
template <typename T>
using Malloc_Owned = std::unique_ptr<T, Malloc_Freer>;

struct Elf_Closer {
  void operator()(Elf* elf) const noexcept { elf_end(elf); }
};
using Elf_Handle = std::unique_ptr<Elf, Elf_Closer>;

class File_Descriptor {
 public:
  explicit File_Descriptor(int fd) noexcept : fd_(fd) {}
  File_Descriptor(const File_Descriptor&) = delete;
  File_Descriptor& operator=(const File_Descriptor&) = delete;
  ~File_Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }
  int release() noexcept { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// ---------------------------------------------------------------------------
// Names.

// Demangles C++ symbols only: the demangler also reads plain words such as
// "i" as type encodings.
std::string Demangled(const char* symbol) {
  const std::string_view text = symbol;
  if (!text.starts_with("_Z")) return std::string(text);
  return Internal::Demangled(symbol);
}

// A symbol-table name without its version ("__libc_start_main@@GLIBC_2.34"),
// demangled.
std::string Symbol_Name(const char* symbol) {
  const std::string_view text = symbol;
  return Demangled(std::string(text.substr(0, text.find('@'))).c_str());
}

// ---------------------------------------------------------------------------
// Local debugging information only.
//
// dwfl_standard_find_debuginfo ends, when the build-id directories and the
// debug-link paths have nothing, by asking the debuginfod servers that
// DEBUGINFOD_URLS names, and the trace window calls us on the GUI thread.
// This look-up does what it does before that: the build-id directories,
// then the debug-link name beside the file, in its .debug folder and under
// /usr/lib/debug (the default search path), each candidate checked against
// the module's build id when it has one.

bool Has_Build_Id_Of(Dwfl_Module* module, int fd) {
  const unsigned char* wanted = nullptr;
  GElf_Addr vaddr = 0;
  const int wanted_length = dwfl_module_build_id(module, &wanted, &vaddr);
  if (wanted_length <= 0) return true;  // nothing to check against
  elf_version(EV_CURRENT);
  const Elf_Handle elf{elf_begin(fd, ELF_C_READ_MMAP, nullptr)};
  if (!elf) return false;
  const void* found = nullptr;
  const ssize_t found_length = dwelf_elf_gnu_build_id(elf.get(), &found);
  return found_length == wanted_length &&
         std::memcmp(found, wanted, static_cast<std::size_t>(wanted_length)) == 0;
}

int Find_Local_Debuginfo(Dwfl_Module* module, void** user_data, const char* module_name,
                         Dwarf_Addr base, const char* file_name, const char* debuglink_file,
                         GElf_Word debuglink_crc, char** debuginfo_file_name) {
  const int by_build_id =
      dwfl_build_id_find_debuginfo(module, user_data, module_name, base, file_name,
                                   debuglink_file, debuglink_crc, debuginfo_file_name);
  if (by_build_id >= 0 || debuglink_file == nullptr || *debuglink_file == '\0') {
    return by_build_id;
  }
  try {
    std::vector<std::string> candidates;
    if (debuglink_file[0] == '/') {
      candidates.emplace_back(debuglink_file);
    } else if (file_name != nullptr) {
      const std::string_view file = file_name;
      const std::size_t slash = file.rfind('/');
      const std::string directory(slash == std::string_view::npos ? "." : file.substr(0, slash));
      candidates.push_back(directory + '/' + debuglink_file);
      candidates.push_back(directory + "/.debug/" + debuglink_file);
      if (directory.starts_with('/')) {
        candidates.push_back("/usr/lib/debug" + directory + '/' + debuglink_file);
      }
    }
    for (const std::string& candidate : candidates) {
      if (file_name != nullptr && candidate == file_name) continue;  // the module itself
      File_Descriptor fd{::open(candidate.c_str(), O_RDONLY | O_CLOEXEC)};
      if (fd.get() < 0 || !Has_Build_Id_Of(module, fd.get())) continue;
      *debuginfo_file_name = ::strdup(candidate.c_str());
      return fd.release();
    }
  } catch (...) {
    // Out of memory inside a libdw callback: no debugging information.
  }
  return -1;
}

// find_elf opens each file that the process map names (and reads the vDSO
// from memory); neither asks the network.
const Dwfl_Callbacks Own_Process_Callbacks = {
    .find_elf = dwfl_linux_proc_find_elf,
    .find_debuginfo = Find_Local_Debuginfo,
    .section_address = nullptr,
    .debuginfo_path = nullptr,
};

// ---------------------------------------------------------------------------
// Sorted address ranges.

constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();

// Ranges [low, high) that may overlap, each naming an item; Holding visits
// the ranges that hold an address, nearest start first. reach_[i] is the
// highest end among ranges_[0 .. i], which bounds the walk back.
class Range_Index {
 public:
  void Add(Dwarf_Addr low, Dwarf_Addr high, std::uint32_t item) {
    if (high > low) ranges_.push_back({low, high, item});
  }

  void Seal() {
    std::stable_sort(ranges_.begin(), ranges_.end(),
                     [](const Range& a, const Range& b) { return a.low < b.low; });
    ranges_.shrink_to_fit();
    reach_.resize(ranges_.size());
    Dwarf_Addr highest = 0;
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
      highest = std::max(highest, ranges_[i].high);
      reach_[i] = highest;
    }
  }

  template <typename Visit>
  void Holding(Dwarf_Addr pc, Visit&& visit) const {
    auto after = std::upper_bound(ranges_.begin(), ranges_.end(), pc,
                                  [](Dwarf_Addr value, const Range& r) { return value < r.low; });
    for (std::size_t i = static_cast<std::size_t>(after - ranges_.begin()); i > 0; --i) {
      if (reach_[i - 1] <= pc) break;
      if (ranges_[i - 1].high > pc && !visit(ranges_[i - 1].item)) return;
    }
  }

  std::uint32_t First_Holding(Dwarf_Addr pc) const {
    std::uint32_t found = None;
    Holding(pc, [&found](std::uint32_t item) {
      found = item;
      return false;
    });
    return found;
  }

  // The highest end among the ranges that start at or below pc.
  Dwarf_Addr Reach_Below(Dwarf_Addr pc) const {
    auto after = std::upper_bound(ranges_.begin(), ranges_.end(), pc,
                                  [](Dwarf_Addr value, const Range& r) { return value < r.low; });
    return after == ranges_.begin() ? 0 : reach_[static_cast<std::size_t>(after - ranges_.begin()) - 1];
  }

 private:
  struct Range {
    Dwarf_Addr low;
    Dwarf_Addr high;
    std::uint32_t item;
  };
  std::vector<Range> ranges_;
  std::vector<Dwarf_Addr> reach_;
};

// ---------------------------------------------------------------------------
// A module's symbols, chosen as dwfl_module_addrname chooses them: a sized
// symbol that holds the address, global ones before local ones, the nearest
// start first and then the stronger binding; failing that, the nearest
// sizeless label below the address when no sized symbol reaches past it
// and it lies in the address's section.

int Binding_Value(unsigned char info) noexcept {
  switch (GELF_ST_BIND(info)) {
    case STB_GLOBAL:
      return 3;
    case STB_WEAK:
      return 2;
    case STB_LOCAL:
      return 1;
    default:
      return 0;
  }
}

class Symbol_Index {
 public:
  void Build(Dwfl_Module* module) {
    const int count = dwfl_module_getsymtab(module);
    if (count <= 0) return;
    const int first_global = dwfl_module_getsymtab_first_global(module);
    for (int i = 1; i < count; ++i) {
      GElf_Sym symbol;
      GElf_Addr value = 0;
      GElf_Word section = 0;
      Elf* elf = nullptr;
      Dwarf_Addr bias = 0;
      const char* const name =
          dwfl_module_getsym_info(module, i, &symbol, &value, &section, &elf, &bias);
      const int type = GELF_ST_TYPE(symbol.st_info);
      if (name == nullptr || *name == '\0' || symbol.st_shndx == SHN_UNDEF ||
          type == STT_SECTION || type == STT_FILE || type == STT_TLS) {
        continue;
      }
      const Entry entry{name,    value,
                        symbol.st_size, static_cast<std::uint32_t>(i),
                        Binding_Value(symbol.st_info), first_global <= 1 || i >= first_global,
                        section, Sections_Of(elf, bias)};
      if (symbol.st_size != 0) {
        sized_.Add(value, value + symbol.st_size, static_cast<std::uint32_t>(entries_.size()));
      } else {
        sizeless_.push_back(static_cast<std::uint32_t>(entries_.size()));
      }
      entries_.push_back(entry);
    }
    sized_.Seal();
    std::stable_sort(sizeless_.begin(), sizeless_.end(), [this](std::uint32_t a, std::uint32_t b) {
      return entries_[a].value < entries_[b].value;
    });
    entries_.shrink_to_fit();
    sizeless_.shrink_to_fit();
  }

  const char* At(Dwarf_Addr pc) const {
    if (const char* const sized = Sized_At(pc)) return sized;
    return Sizeless_At(pc);
  }

 private:
  struct Entry {
    const char* name;
    Dwarf_Addr value;
    GElf_Xword size;
    std::uint32_t order;  // place in the symbol table
    int binding;
    bool global;
    GElf_Word section;
    std::uint32_t sections;  // index into sections_ of the file it comes from
  };
  struct Section_Range {
    Dwarf_Addr low, high;
    std::size_t number;
  };
  struct Elf_Sections {
    Elf* elf;
    std::vector<Section_Range> ranges;
  };

  std::uint32_t Sections_Of(Elf* elf, Dwarf_Addr bias) {
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      if (sections_[i].elf == elf) return static_cast<std::uint32_t>(i);
    }
    Elf_Sections found{elf, {}};
    Elf_Scn* section = nullptr;
    while (elf != nullptr && (section = elf_nextscn(elf, section)) != nullptr) {
      GElf_Shdr header;
      if (gelf_getshdr(section, &header) != nullptr && header.sh_size != 0) {
        found.ranges.push_back({header.sh_addr + bias, header.sh_addr + bias + header.sh_size,
                                elf_ndxscn(section)});
      }
    }
    sections_.push_back(std::move(found));
    return static_cast<std::uint32_t>(sections_.size() - 1);
  }

  // The section of pc in the file of a symbol, as its first holding one.
  std::size_t Section_At(const Entry& symbol, Dwarf_Addr pc) const {
    for (const Section_Range& range : sections_[symbol.sections].ranges) {
      if (pc >= range.low && pc < range.high) return range.number;
    }
    return SHN_ABS;
  }

  // Replays libdwfl's choice over the holding symbols in table order, the
  // global pass first, so that ties fall the same way.
  const char* Sized_At(Dwarf_Addr pc) const {
    std::array<std::uint32_t, 16> holding{};
    std::size_t count = 0;
    sized_.Holding(pc, [&](std::uint32_t item) {
      holding[count++] = item;
      return count < holding.size();
    });
    std::sort(holding.begin(), holding.begin() + static_cast<std::ptrdiff_t>(count),
              [this](std::uint32_t a, std::uint32_t b) { return entries_[a].order < entries_[b].order; });
    for (const bool global_pass : {true, false}) {
      const Entry* best = nullptr;
      for (std::size_t i = 0; i < count; ++i) {
        const Entry& candidate = entries_[holding[i]];
        if (candidate.global != global_pass) continue;
        if (best == nullptr || best->value < candidate.value || best->binding < candidate.binding ||
            (best->value == candidate.value &&
             ((best->size > candidate.size && best->binding <= candidate.binding) ||
              (best->size >= candidate.size && best->binding < candidate.binding)))) {
          best = &candidate;
        }
      }
      if (best != nullptr) return best->name;
    }
    return nullptr;
  }

  const char* Sizeless_At(Dwarf_Addr pc) const {
    auto after = std::upper_bound(sizeless_.begin(), sizeless_.end(), pc,
                                  [this](Dwarf_Addr value, std::uint32_t item) {
                                    return value < entries_[item].value;
                                  });
    if (after == sizeless_.begin()) return nullptr;
    // Among the labels at the nearest start, the strongest binding, then
    // the first in the table.
    const Dwarf_Addr nearest = entries_[*(after - 1)].value;
    const Entry* best = nullptr;
    for (auto it = after; it != sizeless_.begin() && entries_[*(it - 1)].value == nearest; --it) {
      const Entry& candidate = entries_[*(it - 1)];
      if (best == nullptr || candidate.binding > best->binding ||
          (candidate.binding == best->binding && candidate.order < best->order)) {
        best = &candidate;
      }
    }
    // A sized symbol that reaches past the label hides it.
    if (sized_.Reach_Below(pc) > best->value) return nullptr;
    if (best->section >= SHN_LORESERVE) return best->value == pc ? best->name : nullptr;
    return Section_At(*best, pc) == best->section ? best->name : nullptr;
  }

  std::vector<Entry> entries_;
  Range_Index sized_;
  std::vector<std::uint32_t> sizeless_;  // entries_ without size, by value
  std::vector<Elf_Sections> sections_;
};

// ---------------------------------------------------------------------------
// One compilation unit's index: its line table and, for every address, the
// innermost subprogram that holds it (inlined ones included).

struct Line_Row {
  Dwarf_Addr address;
  std::uint32_t file;  // None: the end of a sequence, or no file name
  int line;
};

struct Scope_Entry {
  const char* linkage_name;  // mangled, or null
  std::uint32_t qualified;   // into Unit_Index::qualified_names, or None
  bool inlined;
};

struct Scope_Segment {
  Dwarf_Addr start;     // up to the next segment's start
  std::uint32_t entry;  // None: no subprogram here
};

// Where the line or the innermost subprogram changes: both in one table,
// so that a look-up is one search.
struct Change_Point {
  Dwarf_Addr address;   // up to the next point's address
  std::uint32_t file;   // None: no line here
  int line;
  std::uint32_t entry;  // None: no subprogram here
};

// A NAME as written for a scope entry; symbol is the symbol it was made
// from, for an entry named by the symbol at the address.
struct Written_Name {
  const char* symbol;
  std::string text;
};

struct Unit_Index {
  Unit_Index() = default;
  Unit_Index(const Unit_Index&) = delete;
  Unit_Index& operator=(const Unit_Index&) = delete;
  ~Unit_Index() {
    for (std::size_t i = 0; names && i < entries.size(); ++i) delete names[i].load();
  }

  bool cplusplus = false;
  std::vector<Change_Point> points;  // by address
  Line_Row first_row{0, None, 0};    // what libdw answers below the first row
  std::vector<std::string> files;    // completed with the compilation directory
  std::vector<Scope_Entry> entries;
  std::vector<std::string> qualified_names;
  // The NAME of each entry once a reader has written it. Readers hold only
  // the shared lock, so each publishes its own copy with a compare-exchange:
  // the first one stays, a later one is dropped.
  std::unique_ptr<std::atomic<const Written_Name*>[]> names;
};

// In C the name in the debugging information is the linkage name; in C++
// it lacks the enclosing scopes.
bool Is_Cplusplus(Dwarf_Die* unit) {
  switch (dwarf_srclang(unit)) {
    case DW_LANG_C_plus_plus:
    case DW_LANG_C_plus_plus_03:
    case DW_LANG_C_plus_plus_11:
    case DW_LANG_C_plus_plus_14:
      return true;
    default:
      return false;
  }
}

bool Is_Subprogram(int tag) noexcept {
  return tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine ||
         tag == DW_TAG_entry_point;
}

// The tags whose children libdw searches for scopes: those with addresses,
// and the namespaces and classes that can own them.
bool May_Hold_Scopes(int tag) noexcept {
  switch (tag) {
    case DW_TAG_compile_unit:
    case DW_TAG_module:
    case DW_TAG_lexical_block:
    case DW_TAG_with_stmt:
    case DW_TAG_catch_block:
    case DW_TAG_try_block:
    case DW_TAG_entry_point:
    case DW_TAG_inlined_subroutine:
    case DW_TAG_subprogram:
    case DW_TAG_namespace:
    case DW_TAG_class_type:
    case DW_TAG_structure_type:
      return true;
    default:
      return false;
  }
}

// The DIE that carries a subprogram's name and sits in its enclosing
// scopes: an inlined instance refers to its abstract origin, a definition
// outside its class to the declaration inside it.
Dwarf_Die Declaration_Of(Dwarf_Die die) {
  for (int hops = 0; hops < 8; ++hops) {
    Dwarf_Attribute attribute;
    Dwarf_Die next;
    Dwarf_Attribute* reference = dwarf_attr(&die, DW_AT_abstract_origin, &attribute);
    if (reference == nullptr) reference = dwarf_attr(&die, DW_AT_specification, &attribute);
    if (reference == nullptr || dwarf_formref_die(reference, &next) == nullptr) break;
    die = next;
  }
  return die;
}

const char* Linkage_Name(Dwarf_Die* subprogram) {
  Dwarf_Attribute attribute;
  for (const unsigned int name : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name}) {
    if (dwarf_attr_integrate(subprogram, name, &attribute) != nullptr) {
      if (const char* const linkage = dwarf_formstring(&attribute)) return linkage;
    }
  }
  return nullptr;
}

// GCC marks a closure type only by the names of its special members.
bool Is_Closure_Type(Dwarf_Die* type) {
  Dwarf_Die member;
  if (dwarf_child(type, &member) != 0) return false;
  do {
    const char* const name = dwarf_diename(&member);
    if (name != nullptr && (std::string_view(name).starts_with("<lambda") ||
                            std::string_view(name).starts_with("~<lambda"))) {
      return true;
    }
  } while (dwarf_siblingof(&member, &member) == 0);
  return false;
}

// Builds one unit's index in a single walk over its DIE tree. The walk
// descends as libdw's scope search does and records every DIE of a tag that
// may hold scopes, in tree order (so by offset) with its parent, which
// gives the enclosing scopes of a declaration without another walk.
class Unit_Builder {
 public:
  Unit_Builder(Dwarf_Die unit, Dwarf_Addr bias) : unit_(unit), bias_(bias) {}

  std::unique_ptr<Unit_Index> Build() {
    auto index = std::make_unique<Unit_Index>();
    index_ = index.get();
    index_->cplusplus = Is_Cplusplus(&unit_);
    Read_Lines();
    Walk();
    Name_Unnamed();
    Paint_Segments();
    Merge_Points();
    index_->entries.shrink_to_fit();
    index_->names = std::make_unique<std::atomic<const Written_Name*>[]>(index_->entries.size());
    return index;
  }

 private:
  struct Record {
    Dwarf_Die die;
    Dwarf_Off offset;
    std::uint32_t parent;
  };
  struct Unnamed {
    std::uint32_t entry;
    Dwarf_Die die;
  };
  struct Interval {
    Dwarf_Addr low, high;
    unsigned depth;
    std::uint32_t entry;
  };

  void Read_Lines() {
    Dwarf_Lines* lines = nullptr;
    std::size_t count = 0;
    if (dwarf_getsrclines(&unit_, &lines, &count) != 0) return;
    Dwarf_Attribute attribute;
    const char* const directory = dwarf_formstring(dwarf_attr(&unit_, DW_AT_comp_dir, &attribute));
    std::unordered_map<const char*, std::uint32_t> file_numbers;
    lines_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      Dwarf_Line* const line = dwarf_onesrcline(lines, i);
      Dwarf_Addr address = 0;
      bool end_sequence = false;
      int number = 0;
      if (line == nullptr || dwarf_lineaddr(line, &address) != 0) continue;
      dwarf_lineendsequence(line, &end_sequence);
      dwarf_lineno(line, &number);
      const char* const file = end_sequence ? nullptr : dwarf_linesrc(line, nullptr, nullptr);
      std::uint32_t file_number = None;
      if (file != nullptr) {
        const auto [at, added] =
            file_numbers.try_emplace(file, static_cast<std::uint32_t>(index_->files.size()));
        if (added) {
          // A relative file name is completed with the unit's compilation
          // directory, as addr2line does, so that an editor can open it
          // from anywhere.
          std::string path = file;
          if (!path.starts_with('/') && directory != nullptr && *directory != '\0') {
            path = std::string(directory) + '/' + path;
          }
          index_->files.push_back(std::move(path));
        }
        file_number = at->second;
      }
      lines_.push_back({address + bias_, file_number, number});
    }
  }

  void Walk() {
    records_.push_back({unit_, dwarf_dieoffset(&unit_), None});
    struct Frame {
      Dwarf_Die child;
      std::uint32_t parent;
      unsigned depth;
    };
    std::vector<Frame> stack;
    Dwarf_Die first;
    if (dwarf_child(&unit_, &first) == 0) stack.push_back({first, 0, 1});
    while (!stack.empty()) {
      Dwarf_Die die = stack.back().child;
      const std::uint32_t parent = stack.back().parent;
      const unsigned depth = stack.back().depth;
      Dwarf_Die next;
      if (dwarf_siblingof(&die, &next) == 0) {
        stack.back().child = next;
      } else {
        stack.pop_back();
      }
      const int tag = dwarf_tag(&die);
      if (!May_Hold_Scopes(tag)) continue;
      const auto record = static_cast<std::uint32_t>(records_.size());
      records_.push_back({die, dwarf_dieoffset(&die), parent});
      if (Is_Subprogram(tag)) Add_Entry(die, tag, depth);
      Dwarf_Die child;
      if (dwarf_child(&die, &child) == 0) stack.push_back({child, record, depth + 1});
    }
  }

  void Add_Entry(Dwarf_Die die, int tag, unsigned depth) {
    const std::size_t before = intervals_.size();
    const auto entry = static_cast<std::uint32_t>(index_->entries.size());
    Dwarf_Addr base = 0, low = 0, high = 0;
    for (std::ptrdiff_t offset = 0; (offset = dwarf_ranges(&die, offset, &base, &low, &high)) > 0;) {
      if (high > low) intervals_.push_back({low + bias_, high + bias_, depth, entry});
    }
    if (intervals_.size() == before) return;  // a declaration or an abstract instance
    const Scope_Entry scope{Linkage_Name(&die), None, tag == DW_TAG_inlined_subroutine};
    if (scope.linkage_name == nullptr) unnamed_.push_back({entry, die});
    index_->entries.push_back(scope);
  }

  // After the walk, when every record is in place.
  void Name_Unnamed() {
    for (Unnamed& unnamed : unnamed_) {
      if (std::optional<std::string> name = Qualified_Name(unnamed.die)) {
        index_->entries[unnamed.entry].qualified =
            static_cast<std::uint32_t>(index_->qualified_names.size());
        index_->qualified_names.push_back(std::move(*name));
      }
    }
  }

  // The scopes that enclose die, innermost first: from the records when die
  // lies in this unit, else from libdw's own search.
  std::vector<Dwarf_Die> Enclosing(Dwarf_Die die) {
    std::vector<Dwarf_Die> scopes;
    if (die.cu == unit_.cu) {
      const Dwarf_Off offset = dwarf_dieoffset(&die);
      const auto found =
          std::lower_bound(records_.begin(), records_.end(), offset,
                           [](const Record& r, Dwarf_Off value) { return r.offset < value; });
      if (found != records_.end() && found->offset == offset) {
        for (std::uint32_t at = found->parent; at != None; at = records_[at].parent) {
          scopes.push_back(records_[at].die);
        }
        return scopes;
      }
    }
    Dwarf_Die* raw = nullptr;
    const int count = dwarf_getscopes_die(&die, &raw);
    const Malloc_Owned<Dwarf_Die> owned{raw};
    for (int i = 1; i < count; ++i) scopes.push_back(raw[i]);
    return scopes;
  }

  // A subprogram without a linkage name (internal linkage: an anonymous
  // namespace, static, a local class) carries only its own name; its
  // enclosing namespaces, classes and function give the rest, spelt as the
  // demangler spells them where the information allows ("{lambda}" without
  // the demangler's signature and number).
  std::optional<std::string> Qualified_Name(Dwarf_Die subprogram) {
    Dwarf_Die declaration = Declaration_Of(subprogram);
    const Dwarf_Off key = dwarf_dieoffset(&declaration);
    if (declaration.cu == unit_.cu) {
      if (const auto known = qualified_.find(key); known != qualified_.end()) return known->second;
    }
    std::optional<std::string> result;
    if (const char* const own = dwarf_diename(&declaration)) {
      std::string name = own;
      for (Dwarf_Die& scope : Enclosing(declaration)) {
        const int tag = dwarf_tag(&scope);
        const char* const scope_name = dwarf_diename(&scope);
        if (tag == DW_TAG_namespace) {
          name.insert(0, std::string(scope_name != nullptr ? scope_name : "(anonymous namespace)") +
                             "::");
        } else if (tag == DW_TAG_class_type || tag == DW_TAG_structure_type ||
                   tag == DW_TAG_union_type) {
          const std::string type_name = scope_name != nullptr    ? std::string(scope_name)
                                        : Is_Closure_Type(&scope) ? std::string("{lambda}")
                                                                  : std::string("{unnamed type}");
          name.insert(0, type_name + "::");
        } else if (tag == DW_TAG_subprogram) {
          // A local class: the enclosing function names everything further out.
          std::optional<std::string> outer;
          if (const char* const linkage = Linkage_Name(&scope)) outer = Demangled(linkage);
          if (!outer) outer = Qualified_Name(scope);
          if (outer) name.insert(0, *outer + "::");
          break;
        }
      }
      result = std::move(name);
    }
    if (declaration.cu == unit_.cu) qualified_.emplace(key, result);
    return result;
  }

  // Cuts the address space into segments, each answering with the deepest
  // subprogram that holds it, by a sweep over the interval ends.
  void Paint_Segments() {
    std::sort(intervals_.begin(), intervals_.end(),
              [](const Interval& a, const Interval& b) { return a.low < b.low; });
    std::vector<Dwarf_Addr> points;
    points.reserve(intervals_.size() * 2);
    for (const Interval& interval : intervals_) {
      points.push_back(interval.low);
      points.push_back(interval.high);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    const auto shallower = [](const Interval& a, const Interval& b) {
      return a.depth != b.depth ? a.depth < b.depth : a.low < b.low;
    };
    std::priority_queue<Interval, std::vector<Interval>, decltype(shallower)> active(shallower);
    std::size_t next = 0;
    for (const Dwarf_Addr point : points) {
      while (next < intervals_.size() && intervals_[next].low <= point) active.push(intervals_[next++]);
      while (!active.empty() && active.top().high <= point) active.pop();
      const std::uint32_t entry = active.empty() ? None : active.top().entry;
      if (segments_.empty() || segments_.back().entry != entry) segments_.push_back({point, entry});
    }
  }

  // The line rows (in libdw's order: by address, the last of equal ones in
  // force) and the segments, merged.
  void Merge_Points() {
    if (!lines_.empty()) index_->first_row = lines_.front();
    index_->points.reserve(lines_.size() + segments_.size());
    std::size_t next_line = 0, next_segment = 0;
    Line_Row row = index_->first_row;
    std::uint32_t entry = None;
    while (next_line < lines_.size() || next_segment < segments_.size()) {
      const Dwarf_Addr at =
          std::min(next_line < lines_.size() ? lines_[next_line].address : ~Dwarf_Addr{0},
                   next_segment < segments_.size() ? segments_[next_segment].start : ~Dwarf_Addr{0});
      while (next_line < lines_.size() && lines_[next_line].address == at) row = lines_[next_line++];
      while (next_segment < segments_.size() && segments_[next_segment].start == at) {
        entry = segments_[next_segment++].entry;
      }
      index_->points.push_back({at, row.file, row.line, entry});
    }
  }

  Dwarf_Die unit_;
  Dwarf_Addr bias_;
  Unit_Index* index_ = nullptr;
  std::vector<Record> records_;
  std::vector<Interval> intervals_;
  std::vector<Unnamed> unnamed_;
  std::vector<Line_Row> lines_;
  std::vector<Scope_Segment> segments_;
  std::unordered_map<Dwarf_Off, std::optional<std::string>> qualified_;
};

// What holds at pc: the line in force as libdw finds it (the last row at
// or below pc in the unit's address-sorted table, unless that row ends a
// sequence) and the innermost subprogram.
Change_Point Point_At(const Unit_Index& unit, Dwarf_Addr pc) {
  const auto after = std::upper_bound(
      unit.points.begin(), unit.points.end(), pc,
      [](Dwarf_Addr value, const Change_Point& point) { return value < point.address; });
  if (after == unit.points.begin()) {
    return {pc, unit.first_row.file, unit.first_row.line, None};
  }
  return *(after - 1);
}

// ---------------------------------------------------------------------------
// One module's index: what the fallback line needs, its symbols and its
// compilation units, each unit's own index built when an address first
// falls in it.

struct Unit_Slot {
  Dwarf_Die die;
  Dwarf_Addr bias;
  std::unique_ptr<const Unit_Index> index;  // null until built
};

struct Module_Index {
  std::string name;
  Dwarf_Addr base = 0;  // what addr2line's file-relative address is taken from
  Symbol_Index symbols;
  Range_Index unit_ranges;
  std::vector<Unit_Slot> units;

  void Build(Dwfl_Module* module) {
    Dwarf_Addr start = 0;
    const char* const module_name =
        dwfl_module_info(module, nullptr, &start, nullptr, nullptr, nullptr, nullptr, nullptr);
    name = module_name != nullptr ? module_name : "??";
    GElf_Addr elf_bias = 0;
    base = dwfl_module_getelf(module, &elf_bias) != nullptr ? elf_bias : start;
    symbols.Build(module);
    Dwarf_Addr dwarf_bias = 0;
    if (dwfl_module_getdwarf(module, &dwarf_bias) == nullptr) return;
    Dwarf_Addr bias = 0;
    for (Dwarf_Die* unit = dwfl_module_nextcu(module, nullptr, &bias); unit != nullptr;
         unit = dwfl_module_nextcu(module, unit, &bias)) {
      if (dwarf_tag(unit) != DW_TAG_compile_unit) continue;
      const auto number = static_cast<std::uint32_t>(units.size());
      Dwarf_Addr range_base = 0, low = 0, high = 0;
      for (std::ptrdiff_t offset = 0; (offset = dwarf_ranges(unit, offset, &range_base, &low, &high)) > 0;) {
        unit_ranges.Add(low + bias, high + bias, number);
      }
      units.push_back({*unit, bias, nullptr});
    }
    unit_ranges.Seal();
    units.shrink_to_fit();
  }

  const Unit_Slot* Unit_At(Dwarf_Addr pc) const {
    const std::uint32_t number = unit_ranges.First_Holding(pc);
    return number == None ? nullptr : &units[number];
  }
  Unit_Slot* Unit_At(Dwarf_Addr pc) {
    const std::uint32_t number = unit_ranges.First_Holding(pc);
    return number == None ? nullptr : &units[number];
  }
};

// ---------------------------------------------------------------------------
// Writing the lines.

// The name of the innermost subprogram whose code holds pc, an inlined one
// included, so that it names the function that the line lies in. In order:
// the linkage name; in C++ code that is not inlined, the symbol covering
// pc, which is that function's own; the name built from the debugging
// information; and where the debugging information does not cover pc or
// gives no name, the symbol.
std::string Name_Of_Entry(const Unit_Index& unit, const Scope_Entry& scope, const char* symbol) {
  if (scope.linkage_name != nullptr) return Subprogram_Name(Demangled(scope.linkage_name));
  if (symbol != nullptr) return Subprogram_Name(Symbol_Name(symbol));
  if (scope.qualified != None) return Subprogram_Name(unit.qualified_names[scope.qualified]);
  return {};
}

void Append_Name(std::string& text, const Module_Index& module, const Unit_Index* unit,
                 std::uint32_t entry, Dwarf_Addr pc) {
  if (entry != None) {
    const Scope_Entry& scope = unit->entries[entry];
    const char* const symbol = scope.linkage_name == nullptr && !scope.inlined && unit->cplusplus
                                   ? module.symbols.At(pc)
                                   : nullptr;
    // The name written before serves when it was made from the same symbol
    // (an entry's code may span symbols, its cold part for one).
    std::atomic<const Written_Name*>& slot = unit->names[entry];
    const Written_Name* const known = slot.load(std::memory_order_acquire);
    if (known != nullptr && known->symbol == symbol) {
      text += known->text;
      return;
    }
    std::string name = Name_Of_Entry(*unit, scope, symbol);
    if (!name.empty()) {
      text += name;
      if (known == nullptr) {
        auto written = std::make_unique<const Written_Name>(Written_Name{symbol, std::move(name)});
        const Written_Name* expected = nullptr;
        if (slot.compare_exchange_strong(expected, written.get(), std::memory_order_acq_rel)) {
          written.release();
        }
      }
      return;
    }
  }
  if (const char* const symbol = module.symbols.At(pc)) {
    text += Subprogram_Name(Symbol_Name(symbol));
    return;
  }
  text += "??";
}

void Append_Line(std::string& text, const Module_Index* module, const Unit_Slot* slot,
                 void* address) {
  const auto value = reinterpret_cast<std::uintptr_t>(address);
  // A return address points after its call; the call is the byte before.
  // For 0 this wraps to the top of the address space, where nothing is.
  const Dwarf_Addr pc = value - 1;
  Internal::Append_Address(text, value);
  text += " in ";
  if (module == nullptr) {
    text += "?? at ??:0\n";
    return;
  }
  const Unit_Index* const unit = slot != nullptr ? slot->index.get() : nullptr;
  const Change_Point point =
      unit != nullptr ? Point_At(*unit, pc) : Change_Point{pc, None, 0, None};
  Append_Name(text, *module, unit, point.entry, pc);
  text += " at ";
  if (point.file != None) {
    text += unit->files[point.file];
    text += ':';
    std::array<char, 12> digits{};
    text.append(digits.data(),
                std::to_chars(digits.data(), digits.data() + digits.size(), point.line).ptr);
  } else {
    // " (MODULE+0xOFFSET)" with the offset that addr2line takes for that file.
    text += "??:0 (";
    text += module->name;
    text += '+';
    Internal::Append_Address(text, value - module->base);
    text += ')';
  }
  text += '\n';
}

// ---------------------------------------------------------------------------
// The process-wide cache.

struct Loaded_Objects {
  unsigned long long adds = 0;
  unsigned long long subs = 0;
  bool operator==(const Loaded_Objects&) const = default;
};

// The dynamic linker counts every object it loads and unloads; each
// object's entry carries both counters.
void Note_Counters(const dl_phdr_info& info, std::size_t size, Loaded_Objects& counters) {
  if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info.dlpi_subs) {
    counters = {info.dlpi_adds, info.dlpi_subs};
  }
}

Loaded_Objects Current_Loaded_Objects() {
  Loaded_Objects counters;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t size, void* data) {
        Note_Counters(*info, size, *static_cast<Loaded_Objects*>(data));
        return 1;
      },
      &counters);
  return counters;
}

// The objects that the dynamic linker has loaded, with the counters of that
// moment. Taken in one dl_iterate_phdr, which holds the linker's lock, so
// that no dlopen or dlclose running on another thread is seen half done.
struct Loaded_Object {
  std::string file;  // as the linker names it; empty for the program
  Dwarf_Addr bias;
  Dwarf_Addr low, high;  // what its loadable segments span
};
struct Process_Objects {
  Loaded_Objects counters;
  std::vector<Loaded_Object> objects;
};

// ThreadSanitizer cannot see the dynamic linker's lock, so its wrapper of
// dl_iterate_phdr marks each object's name as fresh for the callback; but
// it marks the name's characters only, not the NUL that ends it, which a
// dlopen on another thread wrote. Reading that NUL is then reported as a
// race although the linker's lock orders it. Under ThreadSanitizer the
// copy of the name alone is therefore not checked.
#if defined(__SANITIZE_THREAD__)
#define TOLVERING_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TOLVERING_THREAD_SANITIZER 1
#endif
#endif
#if defined(TOLVERING_THREAD_SANITIZER)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

std::string Name_Of(const dl_phdr_info& info) {
  if (info.dlpi_name == nullptr) return {};
#if defined(TOLVERING_THREAD_SANITIZER)
  AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
  const std::size_t length = std::strlen(info.dlpi_name);
  AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
  return std::string(info.dlpi_name, length);
#else
  return info.dlpi_name;
#endif
}

Process_Objects Current_Process_Objects() {
  Process_Objects found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t size, void* data) {
        auto& objects = *static_cast<Process_Objects*>(data);
        Note_Counters(*info, size, objects.counters);
        try {
          Loaded_Object object{Name_Of(*info), info->dlpi_addr, std::numeric_limits<Dwarf_Addr>::max(), 0};
          for (int i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& header = info->dlpi_phdr[i];
            if (header.p_type != PT_LOAD) continue;
            object.low = std::min<Dwarf_Addr>(object.low, info->dlpi_addr + header.p_vaddr);
            object.high = std::max<Dwarf_Addr>(object.high,
                                               info->dlpi_addr + header.p_vaddr + header.p_memsz);
          }
          objects.objects.push_back(std::move(object));
        } catch (...) {
          return 1;  // out of memory: the objects so far
        }
        return 0;
      },
      &found);
  return found;
}

// The vDSO has no file; libdwfl reads it from memory under the name that
// the process map gives it.
bool Is_Vdso(const Loaded_Object& object) {
  return object.low == ::getauxval(AT_SYSINFO_EHDR) && object.low != 0;
}

std::string Vdso_Name() { return "[vdso: " + std::to_string(::getpid()) + "]"; }

// The file to read an object from: the program's own through /proc (its
// name there ends in " (deleted)" when the file is gone, and then it
// cannot be opened), the others by their real path, which is what a
// reader of the process map sees.
std::string File_Of(const Loaded_Object& object, bool first) {
  if (first && object.file.empty()) {
    std::array<char, 4096> path{};
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : std::string();
  }
  if (object.file.empty()) return {};
  const Malloc_Owned<char> real{::realpath(object.file.c_str(), nullptr)};
  return real ? std::string(real.get()) : object.file;
}

// The states of the cache (all under mutex_):
//   empty:   no session, or the last reading of the map failed (the
//            executable was missing); the next call reads the map again.
//   current: session_ holds the loaded objects as they were when the
//            dynamic linker's counters were seen_; modules_ lists them by
//            address, each with its index once an address has fallen in it.
// A call whose counters differ from seen_ reports the objects again:
// libdwfl keeps the modules that are still loaded and Forget_Removed drops
// the indexes of the others.
class Process_Cache {
 public:
  std::string Traceback(std::span<void* const> addresses) {
    for (;;) {
      // Read again each round, so that callers that met a change agree on
      // the newest counters instead of taking turns reading the map.
      const Loaded_Objects counters = Current_Loaded_Objects();
      {
        const std::shared_lock lock(mutex_);
        if (current_ && seen_ == counters) {
          if (std::optional<std::string> text = Lines(addresses)) return std::move(*text);
        }
      }
      const std::unique_lock lock(mutex_);
      if (!Read_Map(counters)) return {};
      Build_Indexes(addresses);
    }
  }

 private:
  struct Module_Entry {
    Dwarf_Addr start, end;
    Dwfl_Module* module;
    Module_Index* index;  // null until built; owned by indexes_
  };

  // dwfl_addrmodule would answer with the nearest module below even beyond
  // its end, so the range is checked here. Holds mutex_ (either way).
  const Module_Entry* Module_At(Dwarf_Addr pc) const {
    const std::size_t at = Module_Number(pc);
    return at == modules_.size() ? nullptr : &modules_[at];
  }
  Module_Entry* Module_At(Dwarf_Addr pc) {
    const std::size_t at = Module_Number(pc);
    return at == modules_.size() ? nullptr : &modules_[at];
  }
  // modules_.size() when no module holds pc.
  std::size_t Module_Number(Dwarf_Addr pc) const {
    const auto after = std::upper_bound(
        modules_.begin(), modules_.end(), pc,
        [](Dwarf_Addr value, const Module_Entry& m) { return value < m.start; });
    if (after == modules_.begin() || pc >= (after - 1)->end) return modules_.size();
    return static_cast<std::size_t>(after - 1 - modules_.begin());
  }

  // The text, or none when an index that the addresses need is not built
  // yet. Holds mutex_ shared; reads only what the indexes hold.
  std::optional<std::string> Lines(std::span<void* const> addresses) const {
    std::string text;
    text.reserve(addresses.size() * 128);
    for (void* const address : addresses) {
      const Dwarf_Addr pc = reinterpret_cast<std::uintptr_t>(address) - 1;
      const Module_Entry* const entry = Module_At(pc);
      const Unit_Slot* const unit =
          entry != nullptr && entry->index != nullptr ? entry->index->Unit_At(pc) : nullptr;
      if ((entry != nullptr && entry->index == nullptr) || (unit != nullptr && !unit->index)) {
        return std::nullopt;
      }
      Append_Line(text, entry != nullptr ? entry->index : nullptr, unit, address);
    }
    return text;
  }

  // Brings session_ and modules_ up to the map; false when it cannot be
  // read or the program's own executable is not in it or cannot be
  // opened. Holds mutex_ exclusively.
  bool Read_Map(const Loaded_Objects& counters) {
    if (current_ && seen_ == counters) return true;
    current_ = false;
    modules_.clear();
    if (!session_) session_.reset(dwfl_begin(&Own_Process_Callbacks));
    if (!session_) return false;
    const Process_Objects loaded = Current_Process_Objects();
    const auto page = static_cast<Dwarf_Addr>(::sysconf(_SC_PAGESIZE));
    std::vector<Reported> before = std::move(reported_);
    reported_.clear();
    dwfl_report_begin(session_.get());
    for (std::size_t i = 0; i < loaded.objects.size(); ++i) {
      // The vDSO and objects whose file is gone have nothing to open; their
      // addresses then lie in no module.
      const bool vdso = Is_Vdso(loaded.objects[i]);
      const std::string file = vdso ? Vdso_Name() : File_Of(loaded.objects[i], i == 0);
      if (file.empty()) continue;
      const Dwarf_Addr bias = loaded.objects[i].bias;
      const Dwarf_Addr vdso_end = (loaded.objects[i].high + page - 1) & ~(page - 1);
      // An object reported before is reported by its range, which keeps its
      // module (dwfl_report_elf would open the file again and take the new
      // descriptor for a different file at the same place).
      const auto known = std::find_if(before.begin(), before.end(), [&](const Reported& r) {
        return r.bias == bias && r.file == file;
      });
      Dwfl_Module* const module =
          known != before.end()
              ? dwfl_report_module(session_.get(), file.c_str(), known->start, known->end)
          : vdso ? dwfl_report_module(session_.get(), file.c_str(), loaded.objects[i].low, vdso_end)
                 : dwfl_report_elf(session_.get(), file.c_str(), file.c_str(), -1, bias, true);
      if (module == nullptr) continue;
      Reported reported{file, bias, 0, 0};
      dwfl_module_info(module, nullptr, &reported.start, &reported.end, nullptr, nullptr, nullptr,
                       nullptr);
      reported_.push_back(std::move(reported));
    }
    if (dwfl_report_end(session_.get(), &Forget_Removed, this) != 0) return false;
    if (dwfl_getmodules(session_.get(), &List_Module, this, 0) != 0) return false;
    std::sort(modules_.begin(), modules_.end(),
              [](const Module_Entry& a, const Module_Entry& b) { return a.start < b.start; });
    // The entry point lies in the executable whatever else is mapped.
    const Module_Entry* const executable = Module_At(::getauxval(AT_ENTRY));
    GElf_Addr bias = 0;
    if (executable == nullptr || dwfl_module_getelf(executable->module, &bias) == nullptr) {
      return false;
    }
    seen_ = loaded.counters;
    current_ = true;
    return true;
  }

  static int Forget_Removed(Dwfl_Module* module, void*, const char*, Dwarf_Addr, void* arg) {
    static_cast<Process_Cache*>(arg)->indexes_.erase(module);
    return DWARF_CB_OK;
  }

  static int List_Module(Dwfl_Module* module, void**, const char*, Dwarf_Addr, void* arg) {
    auto& cache = *static_cast<Process_Cache*>(arg);
    Dwarf_Addr start = 0, end = 0;
    dwfl_module_info(module, nullptr, &start, &end, nullptr, nullptr, nullptr, nullptr);
    const auto known = cache.indexes_.find(module);
    cache.modules_.push_back(
        {start, end, module, known != cache.indexes_.end() ? known->second.get() : nullptr});
    return DWARF_CB_OK;
  }

  // Builds the module and unit indexes that the addresses need. Holds
  // mutex_ exclusively: libdw is not safe for concurrent use.
  void Build_Indexes(std::span<void* const> addresses) {
    for (void* const address : addresses) {
      const Dwarf_Addr pc = reinterpret_cast<std::uintptr_t>(address) - 1;
      Module_Entry* const entry = Module_At(pc);
      if (entry == nullptr) continue;
      if (entry->index == nullptr) {
        auto index = std::make_unique<Module_Index>();
        index->Build(entry->module);
        entry->index = index.get();
        indexes_[entry->module] = std::move(index);
      }
      Unit_Slot* const unit = entry->index->Unit_At(pc);
      if (unit != nullptr && !unit->index) unit->index = Unit_Builder(unit->die, unit->bias).Build();
    }
  }

  std::shared_mutex mutex_;
  // All below: written under an exclusive lock of mutex_, read under either.
  Dwfl_Session session_;
  bool current_ = false;
  Loaded_Objects seen_;
  std::vector<Module_Entry> modules_;  // by start address
  std::unordered_map<Dwfl_Module*, std::unique_ptr<Module_Index>> indexes_;
  struct Reported {
    std::string file;
    Dwarf_Addr bias, start, end;
  };
  std::vector<Reported> reported_;  // what the last reading gave libdwfl
};

// Never destroyed, so that a traceback during the program's exit still
// finds it, and reachable from a function-local static for the life of the
// process, so that leak checkers do not count what it keeps.
Process_Cache& The_Cache() {
  static Process_Cache* const cache = new Process_Cache;
  return *cache;
}

}

std::string Symbolic_Traceback(std::span<void* const> addresses) {
  return The_Cache().Traceback(addresses);
}

}
