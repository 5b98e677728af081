// The exception information text, for our errors and for any other
// exception that reaches it.
#include "tolvering/runtime/exception_information.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "tolvering/runtime/errors.hpp"

namespace {

// Checks the text that Exception_Information builds from a captured exception. Raise and Capture
// throw and catch on the spot, handing back an exception_ptr, so the table test can hold the
// Runtime errors, a standard exception and a thrown int side by side. That test peels the text
// from the front: name and message lines, then the traceback heading, then an address list judged
// by Is_Address_List. The other tests look at where a captured stack begins and at the exact
// spacing and letter case of the addresses.
template <typename Error>
[[gnu::noinline]] std::exception_ptr Raise(const std::string& message) {
  try {
    throw Error(message);
  } catch (...) {
    return std::current_exception();
  }
}

// Yields a null pointer when the callable returns without throwing.
std::exception_ptr Capture(auto&& raise) {
  try {
    raise();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

struct Case {
  const char* label;
  std::exception_ptr occurrence;
  std::string expected_head;  // name and message lines
  // False for exceptions not derived from the Runtime errors: the heading is still expected,
  // followed by an empty list.
  bool has_addresses;
};

// Empty, or 0x and lower-case hex digits without leading zeros, separated
// by single blanks; then a line feed.
bool Is_Address_List(const std::string& text) {
  if (text.empty() || text.back() != '\n') return false;
  const std::string list = text.substr(0, text.size() - 1);
  if (list.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    // The last address has no blank after it, so find gives npos and min clamps it to the list's
    // size. For "0x1f 0xa" end is 4, then 8, which finishes the loop.
    const std::size_t end = std::min(list.find(' ', start), list.size());
    const std::string address = list.substr(start, end - start);
    // The length test comes first so that address[2] exists. A doubled, leading or trailing blank
    // produces an empty address and fails here, as does "0x0".
    if (address.size() < 3 || address.compare(0, 2, "0x") != 0 || address[2] == '0') return false;
    if (address.find_first_not_of("0123456789abcdef", 2) != std::string::npos) return false;
    if (end == list.size()) return true;
    start = end + 1;
  }
}

TEST(Exception_Information, NamesMessageAndAddressesForEveryKindOfException) {
  const Case cases[] = {
      {"program error, no message", Raise<Runtime::Program_Error>(""),
       "Exception name: Program_Error\n", true},
      {"constraint error", Raise<Runtime::Constraint_Error>("index 7 out of range"),
       "Exception name: Constraint_Error\nMessage: index 7 out of range\n", true},
      {"use error", Raise<Runtime::Use_Error>("no root"),
       "Exception name: Use_Error\nMessage: no root\n", true},
      {"dereference error", Raise<Runtime::Dereference_Error>(""),
       "Exception name: Dereference_Error\n", true},
      {"socket error", Raise<Runtime::Socket_Error>("refused"),
       "Exception name: Socket_Error\nMessage: refused\n", true},
      {"standard exception", Capture([] { throw std::runtime_error("disk on fire"); }),
       "Exception name: std::runtime_error\nMessage: disk on fire\n", false},
      {"not an exception class", Capture([] { throw 42; }), "Exception name: int\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text = Runtime::Exception_Information(c.occurrence);
    const std::string heading = "Call stack traceback locations:\n";
    // Being fatal, this also stops a text shorter than the head before the substr below, which
    // would throw if started past the end.
    ASSERT_EQ(text.substr(0, c.expected_head.size()), c.expected_head);
    const std::string rest = text.substr(c.expected_head.size());
    ASSERT_EQ(rest.substr(0, heading.size()), heading);
    const std::string addresses = rest.substr(heading.size());
    EXPECT_TRUE(Is_Address_List(addresses)) << addresses;
    EXPECT_EQ(addresses != "\n", c.has_addresses) << addresses;
  }
}

// Kept out of line so that the throw has its own frame and its return address lies within this
// function's code.
[[gnu::noinline]] Runtime::Call_Stack Stack_Raised_Here() {
  try {
    throw Runtime::Program_Error();
  } catch (const Runtime::Error& error) {
    return error.Stack();
  }
}

// The first address is a return address inside the raising function, not in
// the error's own constructors.
TEST(Exception_Information, TheStackStartsInTheRaisingFunction) {
  const Runtime::Call_Stack stack = Stack_Raised_Here();
  ASSERT_FALSE(stack.Addresses().empty());
  const auto first = reinterpret_cast<std::uintptr_t>(stack.Addresses()[0]);
  const auto entry = reinterpret_cast<std::uintptr_t>(&Stack_Raised_Here);
  EXPECT_GT(first, entry);
  EXPECT_LT(first, entry + 4096);  // generous for instrumented builds
}

TEST(Exception_Information, AddressesAreSeparatedBySingleBlanksInLowerCase) {
  const std::string text = Runtime::Exception_Information(Raise<Runtime::Program_Error>(""));
  // The name line has a blank after its colon, so the first colon directly before a line feed ends
  // the heading.
  const std::string addresses = text.substr(text.find(":\n") + 2);
  EXPECT_EQ(addresses.find("  "), std::string::npos);
  EXPECT_EQ(addresses.find(" \n"), std::string::npos);
  EXPECT_EQ(addresses.find_first_of("ABCDEFX"), std::string::npos);
  EXPECT_EQ(addresses.back(), '\n');
}

}
