#include "tests/routed_demo/test_catalogue.hpp"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Tolvering_Test {
namespace {

// A language that no system catalogue exists for.
constexpr const char* Language = "tv";

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A new directory under /tmp named after `prefix`, or "" when none could
// be made.
std::string Make_Temporary_Directory(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void Remove_Directory(const std::string& directory) {
  if (directory.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

}

Test_Catalogue::Test_Catalogue(std::initializer_list<Translation> texts,
                               const char* messages_locale)
    : saved_messages_locale_(std::setlocale(LC_MESSAGES, nullptr)) {
  directory_ = Make_Temporary_Directory("zandrevo-catalogue");
  if (directory_.empty()) return;
  const std::filesystem::path messages =
      std::filesystem::path(directory_) / Language / "LC_MESSAGES";
  std::filesystem::create_directories(messages);
  const std::filesystem::path source = std::filesystem::path(directory_) / "zandrevo.po";
  {
    std::ofstream po(source);
    po << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (const auto& [id, text] : texts) {
      po << "msgid " << Quoted(id) << "\nmsgstr " << Quoted(text) << "\n\n";
    }
  }
  const std::string command = "msgfmt -o '" + (messages / "zandrevo.mo").string() + "' '" +
                              source.string() + "'";
  ok_ = std::system(command.c_str()) == 0;
  // gettext ignores catalogues in the "C" locale and reads LANGUAGE only in
  // another one.
  ok_ = std::setlocale(LC_MESSAGES, messages_locale) != nullptr && ok_;
  ::setenv("LANGUAGE", Language, 1);
  ::bindtextdomain("zandrevo", directory_.c_str());
}

Test_Catalogue::~Test_Catalogue() {
  ::unsetenv("LANGUAGE");
  std::setlocale(LC_MESSAGES, saved_messages_locale_.c_str());
  if (directory_.empty()) return;
  // A directory that holds no catalogue: lookups fall through again.
  ::bindtextdomain("zandrevo", (directory_ + "/none").c_str());
  Remove_Directory(directory_);
}

Generated_Locale::Generated_Locale(const std::string& language, const std::string& charmap)
    : name_(language + "." + charmap), saved_locale_(std::setlocale(LC_ALL, nullptr)) {
  if (const char* locpath = std::getenv("LOCPATH"); locpath != nullptr) {
    had_locpath_ = true;
    saved_locpath_ = locpath;
  }
  directory_ = Make_Temporary_Directory("tolvering-locale");
  if (directory_.empty()) return;
  // localedef exits non-zero for mere warnings (characters of the locale's
  // sources that the charmap lacks, as in every Latin-1 locale); what counts
  // is the compiled locale, which setlocale below then has to accept.
  const std::string command = "localedef -c -i '" + language + "' -f '" + charmap + "' '" +
                              directory_ + "/" + name_ + "' >/dev/null 2>&1";
  [[maybe_unused]] const int status = std::system(command.c_str());
  // glibc reads LOCPATH anew at every setlocale.
  ::setenv("LOCPATH", directory_.c_str(), 1);
  ok_ = std::setlocale(LC_ALL, name_.c_str()) != nullptr;
}

Generated_Locale::~Generated_Locale() {
  std::setlocale(LC_ALL, saved_locale_.c_str());
  if (had_locpath_) {
    ::setenv("LOCPATH", saved_locpath_.c_str(), 1);
  } else {
    ::unsetenv("LOCPATH");
  }
  Remove_Directory(directory_);
}

}
