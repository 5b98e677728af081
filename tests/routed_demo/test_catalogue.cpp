#include "tests/routed_demo/test_catalogue.hpp"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Tolvering_Test {
namespace {

// A language that no system catalogue exists for.
constexpr const char* Language = "tv";

std::string Quoted(const std::string& Text) {
  std::string quoted = "\"";
  for (char c : Text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

Test_Catalogue::Test_Catalogue(std::initializer_list<Translation> Texts) {
  char pattern[] = "/tmp/zandrevo-catalogue-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return;
  directory_ = pattern;
  const std::filesystem::path messages =
      std::filesystem::path(directory_) / Language / "LC_MESSAGES";
  std::filesystem::create_directories(messages);
  const std::filesystem::path source = std::filesystem::path(directory_) / "zandrevo.po";
  {
    std::ofstream po(source);
    po << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (const auto& [id, text] : Texts) {
      po << "msgid " << Quoted(id) << "\nmsgstr " << Quoted(text) << "\n\n";
    }
  }
  const std::string command = "msgfmt -o '" + (messages / "zandrevo.mo").string() + "' '" +
                              source.string() + "'";
  ok_ = std::system(command.c_str()) == 0;
  // gettext ignores catalogues in the "C" locale and reads LANGUAGE only in
  // another one.
  std::setlocale(LC_MESSAGES, "C.UTF-8");
  ::setenv("LANGUAGE", Language, 1);
  ::bindtextdomain("zandrevo", directory_.c_str());
  ::bind_textdomain_codeset("zandrevo", "UTF-8");
}

Test_Catalogue::~Test_Catalogue() {
  ::unsetenv("LANGUAGE");
  std::setlocale(LC_MESSAGES, "C");
  if (directory_.empty()) return;
  // A directory that holds no catalogue: lookups fall through again.
  ::bindtextdomain("zandrevo", (directory_ + "/none").c_str());
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

}  // namespace Tolvering_Test
