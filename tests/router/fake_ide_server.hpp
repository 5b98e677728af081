// A stand-in for the IDE's command server on loopback, for the IDE link's
// tests: it takes command lines and answers as the test's behaviour says,
// misbehaving on purpose where asked. Also two ports that fail on purpose:
// one that refuses connections, one where a connect stays pending.
// The server runs its behaviour on its own thread; its queries: any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Tolvering_Test {

class Fake_Ide_Server;

// One accepted connection as the behaviour sees it; server thread only.
// Every wait ends early when the server stops.
class Ide_Connection {
 public:
  // The next line, line feed included; nullopt when the client closes its
  // end, the server stops or `Bound` passes first.
  std::optional<std::string> Read_Line(std::chrono::milliseconds Bound = std::chrono::seconds(30));

  // Sends all of `Bytes`; false when the client has gone or the server stops.
  bool Send(std::string_view Bytes);

  // Reads (and records) until the client closes its end; false when the
  // server stops or `Bound` passes first.
  bool Wait_For_Client_Close(std::chrono::milliseconds Bound = std::chrono::seconds(30));

  // A deliberate pause of a slow IDE, cut short when the server stops.
  void Pause(std::chrono::milliseconds Length);

  bool Stopping() const;

 private:
  friend class Fake_Ide_Server;
  Ide_Connection(Fake_Ide_Server& Server, int Fd, std::size_t Index)
      : server_(Server), fd_(Fd), index_(Index) {}

  // Waits for `Events` on the connection; false on stop or timeout.
  bool Wait(short Events, std::chrono::steady_clock::time_point Until);

  Fake_Ide_Server& server_;
  int fd_;
  std::size_t index_;
};

class Fake_Ide_Server {
 public:
  using Behaviour = std::function<void(Ide_Connection&)>;

  // Listens on 127.0.0.1 at a free port and serves one connection at a time
  // with `Serve`; the connection is closed when `Serve` returns.
  explicit Fake_Ide_Server(Behaviour Serve);
  Fake_Ide_Server(const Fake_Ide_Server&) = delete;
  Fake_Ide_Server& operator=(const Fake_Ide_Server&) = delete;
  ~Fake_Ide_Server();  // stops the behaviour and joins the thread

  int Port() const noexcept { return port_; }
  std::size_t Accepted() const;
  // The bytes received on connection `Index` so far (empty if none yet).
  std::string Received(std::size_t Index = 0) const;
  // Whether the client has closed its end of connection `Index`.
  bool Client_Closed(std::size_t Index = 0) const;
  // Whether the behaviour has finished with connection `index` (and the
  // server has closed it).
  bool Served(std::size_t index = 0) const;

  // Answers the n-th command line with Replies[n] (the last one again for
  // later lines), sending its pieces one by one with `Pause` between them.
  static Behaviour Answer(std::vector<std::vector<std::string>> Replies,
                          std::chrono::milliseconds Pause = std::chrono::milliseconds(20));
  // Reads the command line, then sends `Reply` and closes the connection.
  static Behaviour Close_After_Command(std::string Reply = {});
  // Reads the command line, then sends `Reply` and nothing more until the
  // client closes its end.
  static Behaviour Stay_Silent(std::string Reply = {});
  // Reads the command line, then sends bytes without a prompt for as long
  // as the client takes them.
  static Behaviour Reply_Endlessly();
  // Reads nothing at all: holds the connection for `hold` (or until the
  // server stops) while the client's bytes fill the socket buffers, then
  // closes it.
  static Behaviour Take_Nothing(std::chrono::milliseconds hold);

 private:
  friend class Ide_Connection;

  void Run();
  void Record(std::size_t Index, char Byte);
  void Record_Close(std::size_t Index);

  Behaviour serve_;
  int listener_ = -1;
  int stop_read_ = -1;   // readable once the server stops
  int stop_write_ = -1;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::vector<std::string> received_;  // guarded by mutex_, per connection
  std::vector<bool> client_closed_;    // guarded by mutex_, per connection
  std::vector<bool> served_;           // guarded by mutex_, per connection

  std::thread thread_;  // last: starts when everything above is ready
};

// A loopback port bound but not listening: every connect is refused.
class Refusing_Port {
 public:
  // Port 0 takes a free port; Ok() tells whether `Port` could be bound.
  explicit Refusing_Port(int Port = 0);
  Refusing_Port(const Refusing_Port&) = delete;
  Refusing_Port& operator=(const Refusing_Port&) = delete;
  ~Refusing_Port();

  bool Ok() const noexcept { return port_ != 0; }
  int Port() const noexcept { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A loopback port whose listener never accepts and whose accept queue is
// kept full, so that a new connect stays pending. Ok() tells whether a probe
// connect indeed stayed pending.
class Pending_Port {
 public:
  Pending_Port();
  Pending_Port(const Pending_Port&) = delete;
  Pending_Port& operator=(const Pending_Port&) = delete;
  ~Pending_Port();

  bool Ok() const noexcept { return ok_; }
  int Port() const noexcept { return port_; }
  // Whether the probe connect, made at construction, is still pending: it
  // ends only when the system gives it up, after minutes of retries, so a
  // connect to Port() begun later cannot have run out while it is pending.
  bool Still_Pending() const;

 private:
  int listener_ = -1;
  std::vector<int> fillers_;
  int port_ = 0;
  bool ok_ = false;
};

}  // namespace Tolvering_Test
