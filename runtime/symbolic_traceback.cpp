#include "tolvering/runtime/symbolic_traceback.hpp"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdwfl.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace Runtime {

namespace {

// ---------------------------------------------------------------------------
// Owners of what libdw and the demangler hand us.

struct Dwfl_Closer {
  void operator()(Dwfl* Session) const noexcept { dwfl_end(Session); }
};
using Dwfl_Session = std::unique_ptr<Dwfl, Dwfl_Closer>;

// dwarf_getscopes and __cxa_demangle return malloc'd memory.
struct Malloc_Freer {
  void operator()(void* Block) const noexcept { std::free(Block); }
};
template <typename T>
using Malloc_Owned = std::unique_ptr<T, Malloc_Freer>;

// ---------------------------------------------------------------------------
// Names.

bool Is_Word_Character(char C) noexcept {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') ||
         (C >= '0' && C <= '9') || C == '_';
}

// Operator symbols as the demangler writes them after "operator", longest
// first so that "operator<<=" is not read as "operator<" and "<=".
constexpr std::array<std::string_view, 40> Operator_Symbols = {
    "<=>", "<<=", ">>=", "->*", "()", "[]", "->", "<<", ">>", "<=",
    ">=",  "==",  "!=",  "&&",  "||", "++", "--", "+=", "-=", "*=",
    "/=",  "%=",  "&=",  "|=",  "^=", "\"\"", "<", ">", "+",  "-",
    "*",   "/",   "%",   "^",   "&",  "|",  "~",  "!",  "=",  ",",
};

std::size_t Operator_Symbol_Length(std::string_view Rest) noexcept {
  for (const std::string_view Symbol : Operator_Symbols) {
    if (Rest.starts_with(Symbol)) return Symbol.size();
  }
  return 0;
}

// What a scan at bracket depth 0 finds in a demangled name. The symbols of
// operator names ("operator<", "operator()") are stepped over, so that
// their brackets do not count.
struct Name_Structure {
  std::size_t Last_Group_Open = std::string_view::npos;   // last "(...)"
  std::size_t Last_Group_Close = std::string_view::npos;
  std::vector<std::size_t> Operators;  // where each "operator" begins
  std::vector<std::size_t> Blanks;
};

Name_Structure Scan(std::string_view Name) {
  constexpr std::string_view Keyword = "operator";
  Name_Structure Found;
  int Depth = 0;
  std::size_t Open = std::string_view::npos;
  std::size_t I = 0;
  while (I < Name.size()) {
    const char C = Name[I];
    const bool Word_Start = I == 0 || !Is_Word_Character(Name[I - 1]);
    if (Word_Start && Name.substr(I).starts_with(Keyword) &&
        (I + Keyword.size() == Name.size() ||
         !Is_Word_Character(Name[I + Keyword.size()]))) {
      if (Depth == 0) Found.Operators.push_back(I);
      I += Keyword.size();
      I += Operator_Symbol_Length(Name.substr(I));
      continue;
    }
    switch (C) {
      case '(':
        if (Depth == 0) Open = I;
        ++Depth;
        break;
      case '[':
      case '{':
      case '<':
        ++Depth;
        break;
      case ')':
      case ']':
      case '}':
      case '>':
        // A stray closer (an expression in a template argument) must not
        // drive the depth below zero.
        if (Depth > 0) --Depth;
        if (Depth == 0 && C == ')' && Open != std::string_view::npos) {
          Found.Last_Group_Open = Open;
          Found.Last_Group_Close = I;
          Open = std::string_view::npos;
        }
        break;
      case ' ':
        if (Depth == 0) Found.Blanks.push_back(I);
        break;
      default:
        break;
    }
    ++I;
  }
  return Found;
}

// What may follow a function's parameter list: cv and reference
// qualifiers. Anything else ("::bar" after "foo()") means the group was part
// of the name.
bool Only_Qualifiers(std::string_view Rest) {
  std::size_t I = 0;
  while (I < Rest.size()) {
    if (Rest[I] == ' ' || Rest[I] == '&') {
      ++I;
      continue;
    }
    std::size_t End = I;
    while (End < Rest.size() && Is_Word_Character(Rest[End])) ++End;
    const std::string_view Word = Rest.substr(I, End - I);
    if (Word != "const" && Word != "volatile" && Word != "restrict" &&
        Word != "noexcept" && Word != "transaction_safe") {
      return false;
    }
    I = End;
  }
  return true;
}

std::string_view Without_Clone_Suffixes(std::string_view Name) {
  constexpr std::string_view Clone = " [clone ";
  while (Name.ends_with(']')) {
    const std::size_t At = Name.rfind(Clone);
    if (At == std::string_view::npos) break;
    Name = Name.substr(0, At);
  }
  return Name;
}

// The blank rule: no blank survives; one between two word characters
// becomes an underscore so that the words stay apart.
std::string Without_Blanks(std::string_view Name) {
  std::string Result;
  Result.reserve(Name.size());
  for (std::size_t I = 0; I < Name.size(); ++I) {
    if (Name[I] != ' ') {
      Result += Name[I];
      continue;
    }
    std::size_t Next = I;
    while (Next < Name.size() && Name[Next] == ' ') ++Next;
    if (!Result.empty() && Next < Name.size() &&
        Is_Word_Character(Result.back()) && Is_Word_Character(Name[Next])) {
      Result += '_';
    }
    I = Next - 1;
  }
  return Result;
}

// Demangles C++ symbols only: __cxa_demangle also reads plain words such as
// "i" as type encodings.
std::string Demangled(const char* Symbol) {
  const std::string_view Text = Symbol;
  if (!Text.starts_with("_Z")) return std::string(Text);
  int Status = 0;
  const Malloc_Owned<char> Result{
      abi::__cxa_demangle(Symbol, nullptr, nullptr, &Status)};
  if (Status != 0 || !Result) return std::string(Text);
  return std::string(Result.get());
}

// A symbol-table name without its version ("__libc_start_main@@GLIBC_2.34"),
// demangled.
std::string Symbol_Name(const char* Symbol) {
  const std::string_view Text = Symbol;
  return Demangled(std::string(Text.substr(0, Text.find('@'))).c_str());
}

// ---------------------------------------------------------------------------
// Look-ups in one session.

// find_elf opens each file that the process map names (and reads the vDSO
// from memory); find_debuginfo looks in the file itself, then in the usual
// separate debug directories. debuginfo_path null: the default path.
const Dwfl_Callbacks Own_Process_Callbacks = {
    .find_elf = dwfl_linux_proc_find_elf,
    .find_debuginfo = dwfl_standard_find_debuginfo,
    .section_address = nullptr,
    .debuginfo_path = nullptr,
};

// dwfl_addrmodule answers with the nearest module below the address even
// beyond that module's end (the last one reaches to the top of the address
// space), so the range is checked here.
Dwfl_Module* Module_At(Dwfl* Session, Dwarf_Addr Pc) {
  Dwfl_Module* const Module = dwfl_addrmodule(Session, Pc);
  if (Module == nullptr) return nullptr;
  Dwarf_Addr Start = 0;
  Dwarf_Addr End = 0;
  dwfl_module_info(Module, nullptr, &Start, &End, nullptr, nullptr, nullptr, nullptr);
  return Pc >= Start && Pc < End ? Module : nullptr;
}

// A session on this process's current map, or null when the map cannot be
// read or the program's own executable is not in it or cannot be opened.
Dwfl_Session Open_Own_Process() {
  Dwfl_Session Session{dwfl_begin(&Own_Process_Callbacks)};
  if (!Session) return {};
  dwfl_report_begin(Session.get());
  const int Report = dwfl_linux_proc_report(Session.get(), ::getpid());
  if (dwfl_report_end(Session.get(), nullptr, nullptr) != 0 || Report != 0) {
    return {};
  }
  // The entry point lies in the executable whatever else is mapped.
  Dwfl_Module* const Executable = Module_At(Session.get(), ::getauxval(AT_ENTRY));
  GElf_Addr Bias = 0;
  if (Executable == nullptr || dwfl_module_getelf(Executable, &Bias) == nullptr) {
    return {};
  }
  return Session;
}

// The DIE that carries a subprogram's name and sits in its enclosing
// scopes: an inlined instance refers to its abstract origin, a definition
// outside its class to the declaration inside it.
Dwarf_Die Declaration_Of(Dwarf_Die Die) {
  for (int Hops = 0; Hops < 8; ++Hops) {
    Dwarf_Attribute Attribute;
    Dwarf_Die Next;
    Dwarf_Attribute* Reference = dwarf_attr(&Die, DW_AT_abstract_origin, &Attribute);
    if (Reference == nullptr) {
      Reference = dwarf_attr(&Die, DW_AT_specification, &Attribute);
    }
    if (Reference == nullptr || dwarf_formref_die(Reference, &Next) == nullptr) break;
    Die = Next;
  }
  return Die;
}

std::optional<std::string> Linkage_Name(Dwarf_Die* Subprogram) {
  Dwarf_Attribute Attribute;
  for (const unsigned int Name : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name}) {
    if (dwarf_attr_integrate(Subprogram, Name, &Attribute) != nullptr) {
      if (const char* Linkage = dwarf_formstring(&Attribute)) return Demangled(Linkage);
    }
  }
  return std::nullopt;
}

// GCC marks a closure type only by the names of its special members.
bool Is_Closure_Type(Dwarf_Die* Type) {
  Dwarf_Die Member;
  if (dwarf_child(Type, &Member) != 0) return false;
  do {
    const char* const Name = dwarf_diename(&Member);
    if (Name != nullptr && (std::string_view(Name).starts_with("<lambda") ||
                            std::string_view(Name).starts_with("~<lambda"))) {
      return true;
    }
  } while (dwarf_siblingof(&Member, &Member) == 0);
  return false;
}

// A subprogram without a linkage name (internal linkage: an anonymous
// namespace, static, a local class) carries only its own name; its
// enclosing namespaces, classes and function give the rest, spelt as the
// demangler spells them where the information allows ("{lambda}" without
// the demangler's signature and number).
std::optional<std::string> Qualified_Name(Dwarf_Die* Subprogram) {
  Dwarf_Die Declaration = Declaration_Of(*Subprogram);
  const char* const Own = dwarf_diename(&Declaration);
  if (Own == nullptr) return std::nullopt;
  std::string Name = Own;
  Dwarf_Die* Raw = nullptr;
  const int Count = dwarf_getscopes_die(&Declaration, &Raw);
  const Malloc_Owned<Dwarf_Die> Scopes{Raw};
  for (int I = 1; I < Count; ++I) {
    Dwarf_Die* const Scope = &Raw[I];
    const int Tag = dwarf_tag(Scope);
    const char* const Scope_Name = dwarf_diename(Scope);
    if (Tag == DW_TAG_namespace) {
      Name.insert(0, std::string(Scope_Name != nullptr ? Scope_Name
                                                       : "(anonymous namespace)") +
                         "::");
    } else if (Tag == DW_TAG_class_type || Tag == DW_TAG_structure_type ||
               Tag == DW_TAG_union_type) {
      const std::string Type_Name =
          Scope_Name != nullptr       ? std::string(Scope_Name)
          : Is_Closure_Type(Scope)    ? std::string("{lambda}")
                                      : std::string("{unnamed type}");
      Name.insert(0, Type_Name + "::");
    } else if (Tag == DW_TAG_subprogram) {
      // A local class: the enclosing function names everything further out.
      std::optional<std::string> Outer = Linkage_Name(Scope);
      if (!Outer) Outer = Qualified_Name(Scope);
      if (Outer) Name.insert(0, *Outer + "::");
      break;
    }
  }
  return Name;
}

// The compilation unit whose code holds Pc, and the bias of its addresses.
// The module's look-up answers with the nearest unit below Pc even when Pc
// lies in none (start-up code built without debugging information), and
// that unit's line table would then name an unrelated line.
Dwarf_Die* Unit_At(Dwfl_Module* Module, Dwarf_Addr Pc, Dwarf_Addr& Bias) {
  Dwarf_Die* const Unit = dwfl_module_addrdie(Module, Pc, &Bias);
  if (Unit == nullptr || dwarf_haspc(Unit, Pc - Bias) <= 0) return nullptr;
  return Unit;
}

// In C the name in the debugging information is the linkage name; in C++
// it lacks the enclosing scopes.
bool Is_Cplusplus(Dwarf_Die* Unit) {
  switch (dwarf_srclang(Unit)) {
    case DW_LANG_C_plus_plus:
    case DW_LANG_C_plus_plus_03:
    case DW_LANG_C_plus_plus_11:
    case DW_LANG_C_plus_plus_14:
      return true;
    default:
      return false;
  }
}

// The name of the innermost subprogram whose code holds Pc, an inlined one
// included, so that it names the function that the line lies in. In order:
// the linkage name; in C++ code that is not inlined, the symbol covering
// Pc, which is that function's own; the name built from the debugging
// information. None when the debugging information does not cover Pc.
std::optional<std::string> Debug_Info_Name(Dwfl_Module* Module, Dwarf_Addr Pc) {
  Dwarf_Addr Bias = 0;
  Dwarf_Die* const Unit = Unit_At(Module, Pc, Bias);
  if (Unit == nullptr) return std::nullopt;
  Dwarf_Die* Raw = nullptr;
  const int Count = dwarf_getscopes(Unit, Pc - Bias, &Raw);
  const Malloc_Owned<Dwarf_Die> Scopes{Raw};
  for (int I = 0; I < Count; ++I) {
    Dwarf_Die* const Scope = &Raw[I];
    const int Tag = dwarf_tag(Scope);
    if (Tag != DW_TAG_subprogram && Tag != DW_TAG_inlined_subroutine &&
        Tag != DW_TAG_entry_point) {
      continue;
    }
    if (std::optional<std::string> Name = Linkage_Name(Scope)) return Name;
    if (Tag != DW_TAG_inlined_subroutine && Is_Cplusplus(Unit)) {
      if (const char* Symbol = dwfl_module_addrname(Module, Pc)) return Symbol_Name(Symbol);
    }
    return Qualified_Name(Scope);
  }
  return std::nullopt;
}

struct Source_Location {
  std::string File;
  int Line = 0;
};

// A relative file name is completed with the unit's compilation directory,
// as addr2line does, so that an editor can open it from anywhere.
std::optional<Source_Location> Source_At(Dwfl_Module* Module, Dwarf_Addr Pc) {
  Dwarf_Addr Bias = 0;
  if (Unit_At(Module, Pc, Bias) == nullptr) return std::nullopt;
  Dwfl_Line* const Entry = dwfl_module_getsrc(Module, Pc);
  if (Entry == nullptr) return std::nullopt;
  Source_Location Found;
  const char* const File =
      dwfl_lineinfo(Entry, nullptr, &Found.Line, nullptr, nullptr, nullptr);
  if (File == nullptr) return std::nullopt;
  Found.File = File;
  if (!Found.File.starts_with('/')) {
    const char* const Directory = dwfl_line_comp_dir(Entry);
    if (Directory != nullptr && *Directory != '\0') {
      Found.File = std::string(Directory) + '/' + Found.File;
    }
  }
  return Found;
}

std::string Name_At(Dwfl_Module* Module, Dwarf_Addr Pc) {
  if (std::optional<std::string> Name = Debug_Info_Name(Module, Pc)) {
    return Subprogram_Name(*Name);
  }
  if (const char* Symbol = dwfl_module_addrname(Module, Pc)) {
    return Subprogram_Name(Symbol_Name(Symbol));
  }
  return "??";
}

void Append_Hex(std::string& Text, std::uint64_t Value) {
  std::array<char, 16> Digits{};
  const auto Result =
      std::to_chars(Digits.data(), Digits.data() + Digits.size(), Value, 16);
  Text += "0x";
  Text.append(Digits.data(), Result.ptr);
}

// " (MODULE+0xOFFSET)" with the offset that addr2line takes for that file.
void Append_Module_Offset(std::string& Text, Dwfl_Module* Module,
                          std::uint64_t Address) {
  Dwarf_Addr Start = 0;
  const char* Name = dwfl_module_info(Module, nullptr, &Start, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  GElf_Addr Bias = 0;
  const std::uint64_t Base =
      dwfl_module_getelf(Module, &Bias) != nullptr ? Bias : Start;
  Text += " (";
  Text += Name != nullptr ? Name : "??";
  Text += '+';
  Append_Hex(Text, Address - Base);
  Text += ')';
}

void Append_Line(std::string& Text, Dwfl* Session, void* Address) {
  const auto Value = reinterpret_cast<std::uintptr_t>(Address);
  // A return address points after its call; the call is the byte before.
  // For 0 this wraps to the top of the address space, where nothing is.
  const Dwarf_Addr Pc = Value - 1;
  Append_Hex(Text, Value);
  Text += " in ";
  Dwfl_Module* const Module = Module_At(Session, Pc);
  if (Module == nullptr) {
    Text += "?? at ??:0\n";
    return;
  }
  Text += Name_At(Module, Pc);
  Text += " at ";
  if (const std::optional<Source_Location> Source = Source_At(Module, Pc)) {
    Text += Source->File;
    Text += ':';
    Text += std::to_string(Source->Line);
  } else {
    Text += "??:0";
    Append_Module_Offset(Text, Module, Value);
  }
  Text += '\n';
}

}  // namespace

std::string Subprogram_Name(std::string_view Demangled_Name) {
  const std::string_view Name = Without_Clone_Suffixes(Demangled_Name);
  const Name_Structure Found = Scan(Name);
  std::size_t Begin = 0;
  std::size_t End = Name.size();
  if (Found.Last_Group_Open != std::string_view::npos &&
      Only_Qualifiers(Name.substr(Found.Last_Group_Close + 1))) {
    End = Found.Last_Group_Open;
    // With a parameter list, a blank at depth 0 before the name proper ends
    // a return type (function templates carry one). Blanks after the last
    // "operator" belong to the operator ("operator new", "operator bool").
    std::size_t Limit = End;
    for (const std::size_t At : Found.Operators) {
      if (At < End) Limit = At;
    }
    for (const std::size_t At : Found.Blanks) {
      if (At < Limit) Begin = At + 1;
    }
  }
  std::string Result = Without_Blanks(Name.substr(Begin, End - Begin));
  if (Result.empty()) Result = Without_Blanks(Name);
  if (Result.empty()) Result = "??";
  return Result;
}

std::string Symbolic_Traceback(std::span<void* const> Addresses) {
  const Dwfl_Session Session = Open_Own_Process();
  if (!Session) return {};
  std::string Text;
  for (void* const Address : Addresses) Append_Line(Text, Session.get(), Address);
  return Text;
}

}  // namespace Runtime
