/*
 * Runs a scripted TCP server on its own thread and sets up ports where connects are refused or
 * stay pending. Run accepts one client at a time and hands it to the behaviour as an
 * Ide_Connection, whose polls also watch the read end of a stop pipe. The destructor writes one
 * byte to that pipe and nobody reads it, so the pipe stays readable for every later poll. Received
 * bytes and connection states sit behind one mutex, so a test can query them while a behaviour
 * runs.
 */
#include "tests/router/fake_ide_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <utility>

namespace Tolvering_Test {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds up, so that 0.4 ms left gives 1 and not a poll that returns at once. A passed deadline
// gives 0, because poll takes a negative timeout as endless; the cap keeps the value within int.
int Milliseconds_Until(Clock::time_point Until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(Until - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1'000'000));
}

sockaddr_in Loopback(int Port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(Port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Reads back the port that the kernel chose for a bind to port 0. A result of 0 means that the
// query failed.
int Bound_Port(int Fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(Fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

[[noreturn]] void Fail(const char* What) {
  throw std::runtime_error(std::string(What) + ": errno " + std::to_string(errno));
}

}  // namespace

// ---- Ide_Connection ----

bool Ide_Connection::Stopping() const {
  pollfd stop{server_.stop_read_, POLLIN, 0};
  return ::poll(&stop, 1, 0) > 0;
}

bool Ide_Connection::Wait(short Events, Clock::time_point Until) {
  for (;;) {
    std::array<pollfd, 2> watched{{{fd_, Events, 0}, {server_.stop_read_, POLLIN, 0}}};
    const int ready = ::poll(watched.data(), watched.size(), Milliseconds_Until(Until));
    // A signal restarts the poll with the time left to the fixed deadline, so signals cannot
    // stretch the wait.
    if (ready < 0 && errno == EINTR) continue;
    // Stop wins even when the connection is ready as well.
    if (ready <= 0 || watched[1].revents != 0) return false;
    // Hang-ups and errors count as ready too; the caller's recv or send then finds out what
    // happened.
    if (watched[0].revents != 0) return true;
  }
}

// Takes one byte at a time, so nothing after the line feed leaves the socket and no buffer has to
// survive between calls. A line cut off by a close or timeout is not returned, but its bytes are
// already recorded.
std::optional<std::string> Ide_Connection::Read_Line(std::chrono::milliseconds Bound) {
  const auto until = Clock::now() + Bound;
  std::string line;
  for (;;) {
    if (!Wait(POLLIN, until)) return std::nullopt;
    char byte = 0;
    const ssize_t got = ::recv(fd_, &byte, 1, 0);
    if (got <= 0) {
      // A result of 0 is the client's orderly close; an error such as a reset is recorded in the
      // same way.
      server_.Record_Close(index_);
      return std::nullopt;
    }
    server_.Record(index_, byte);
    line += byte;
    if (byte == '\n') return line;
  }
}

bool Ide_Connection::Send(std::string_view Bytes) {
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (!Bytes.empty()) {
    if (!Wait(POLLOUT, until)) return false;
    // Without MSG_NOSIGNAL, sending to a client that has gone would raise SIGPIPE and by default
    // end the test binary.
    const ssize_t sent = ::send(fd_, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A send may take only part of the bytes; the rest goes out in the next round.
    Bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool Ide_Connection::Wait_For_Client_Close(std::chrono::milliseconds Bound) {
  const auto until = Clock::now() + Bound;
  for (;;) {
    if (!Wait(POLLIN, until)) return false;
    char byte = 0;
    const ssize_t got = ::recv(fd_, &byte, 1, 0);
    if (got <= 0) {
      server_.Record_Close(index_);
      return true;
    }
    server_.Record(index_, byte);
  }
}

void Ide_Connection::Pause(std::chrono::milliseconds Length) {
  // Only the stop pipe is watched, so a client that closes does not shorten the pause.
  pollfd stop{server_.stop_read_, POLLIN, 0};
  static_cast<void>(::poll(&stop, 1, static_cast<int>(Length.count())));
}

// ---- Fake_Ide_Server ----

Fake_Ide_Server::Fake_Ide_Server(Behaviour Serve) : serve_(std::move(Serve)) {
  std::array<int, 2> stop{};
  if (::pipe(stop.data()) != 0) Fail("pipe");
  stop_read_ = stop[0];
  stop_write_ = stop[1];
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) Fail("socket");
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  const sockaddr_in address = Loopback(0);
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) Fail("bind");
  // From here the kernel completes connects by itself, so a test may connect before the thread
  // reaches accept.
  if (::listen(listener_, 8) != 0) Fail("listen");
  port_ = Bound_Port(listener_);
  // Run reads the descriptors without a lock, so they must all be set before the thread starts.
  thread_ = std::thread([this] { Run(); });
}

// The descriptors are closed only after the join; closed earlier, their numbers could be reused
// while the thread still polls them.
Fake_Ide_Server::~Fake_Ide_Server() {
  const char byte = 1;
  static_cast<void>(::write(stop_write_, &byte, 1));
  thread_.join();
  ::close(listener_);
  ::close(stop_read_);
  ::close(stop_write_);
}

void Fake_Ide_Server::Run() {
  for (;;) {
    std::array<pollfd, 2> watched{{{listener_, POLLIN, 0}, {stop_read_, POLLIN, 0}}};
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents != 0) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::size_t index = 0;
    {
      // The three vectors grow together, so one index fits them all. The lock ends before the
      // behaviour runs, because Record takes the same mutex for each byte.
      std::lock_guard<std::mutex> lock(mutex_);
      index = received_.size();
      received_.emplace_back();
      client_closed_.push_back(false);
      served_.push_back(false);
    }
    Ide_Connection connection(*this, fd, index);
    try {
      serve_(connection);
    } catch (...) {
      // A behaviour that fails just drops its connection.
    }
    ::close(fd);
    // Set after the close, so a true Served means that the server's end is already shut.
    std::lock_guard<std::mutex> lock(mutex_);
    served_[index] = true;
  }
}

void Fake_Ide_Server::Record(std::size_t Index, char Byte) {
  std::lock_guard<std::mutex> lock(mutex_);
  received_[Index] += Byte;
}

void Fake_Ide_Server::Record_Close(std::size_t Index) {
  std::lock_guard<std::mutex> lock(mutex_);
  client_closed_[Index] = true;
}

std::size_t Fake_Ide_Server::Accepted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_.size();
}

std::string Fake_Ide_Server::Received(std::size_t Index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // An index not yet accepted gives the same empty string as a connection that has sent nothing.
  return Index < received_.size() ? received_[Index] : std::string();
}

// Turns true only when a behaviour's read meets the close; one that does not read never notices
// it.
bool Fake_Ide_Server::Client_Closed(std::size_t Index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Index < client_closed_.size() && client_closed_[Index];
}

bool Fake_Ide_Server::Served(std::size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return index < served_.size() && served_[index];
}

Fake_Ide_Server::Behaviour Fake_Ide_Server::Answer(std::vector<std::vector<std::string>> Replies,
                                                   std::chrono::milliseconds Pause) {
  return [Replies = std::move(Replies), Pause](Ide_Connection& Connection) {
    for (std::size_t n = 0; Connection.Read_Line(); ++n) {
      // With no replies the lines are still read and recorded, and the size() - 1 below cannot
      // wrap around.
      if (Replies.empty()) continue;
      const std::vector<std::string>& reply = Replies[std::min(n, Replies.size() - 1)];
      for (std::size_t piece = 0; piece < reply.size(); ++piece) {
        if (piece > 0) Connection.Pause(Pause);
        if (!Connection.Send(reply[piece])) return;
      }
    }
  };
}

Fake_Ide_Server::Behaviour Fake_Ide_Server::Close_After_Command(std::string Reply) {
  return [Reply = std::move(Reply)](Ide_Connection& Connection) {
    // Returning is what closes the connection, as Run does that next. An empty Reply sends
    // nothing.
    if (Connection.Read_Line()) static_cast<void>(Connection.Send(Reply));
  };
}

Fake_Ide_Server::Behaviour Fake_Ide_Server::Stay_Silent(std::string Reply) {
  return [Reply = std::move(Reply)](Ide_Connection& Connection) {
    if (!Connection.Read_Line()) return;
    if (!Connection.Send(Reply)) return;
    static_cast<void>(Connection.Wait_For_Client_Close());
  };
}

Fake_Ide_Server::Behaviour Fake_Ide_Server::Reply_Endlessly() {
  return [](Ide_Connection& Connection) {
    if (!Connection.Read_Line()) return;
    const std::string noise(4096, 'G');
    while (Connection.Send(noise)) {
    }
    // A failed send does not record the client's close; this read does.
    static_cast<void>(Connection.Wait_For_Client_Close());
  };
}

Fake_Ide_Server::Behaviour Fake_Ide_Server::Take_Nothing(std::chrono::milliseconds hold) {
  return [hold](Ide_Connection& Connection) { Connection.Pause(hold); };
}

// ---- Refusing_Port ----

Refusing_Port::Refusing_Port(int Port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) Fail("socket");
  const sockaddr_in address = Loopback(Port);
  // Without a listen the kernel refuses connects, while the open socket keeps the port taken. A
  // failed bind leaves port_ at 0, which Ok() reports.
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    port_ = Bound_Port(fd_);
  }
}

Refusing_Port::~Refusing_Port() { ::close(fd_); }

// ---- Pending_Port ----

// With a backlog of 0 the accept queue takes one connection; the kernel
// drops the SYNs of later connects while it is full, so they stay pending.
Pending_Port::Pending_Port() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) Fail("socket");
  const sockaddr_in any = Loopback(0);
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) Fail("bind");
  if (::listen(listener_, 0) != 0) Fail("listen");
  port_ = Bound_Port(listener_);
  const sockaddr_in address = Loopback(port_);
  for (int n = 0; n < 4; ++n) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) Fail("socket");
    fillers_.push_back(fd);
    // Non-blocking, so connect returns at once; its result is ignored because a connect still in
    // progress is what is wanted.
    static_cast<void>(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  }
  // The probe: the last filler must still be pending after a generous moment.
  pollfd probe{fillers_.back(), POLLOUT, 0};
  // A poll result of 0 means that nothing happened within 300 ms. A connect that had completed or
  // failed would make the socket ready and give 1.
  ok_ = ::poll(&probe, 1, 300) == 0;
}

bool Pending_Port::Still_Pending() const {
  pollfd probe{fillers_.back(), POLLOUT, 0};
  return ::poll(&probe, 1, 0) == 0;
}

Pending_Port::~Pending_Port() {
  for (const int fd : fillers_) ::close(fd);
  ::close(listener_);
}

}  // namespace Tolvering_Test
