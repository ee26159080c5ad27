// TFTPConnection against a real FTP server (pyftpdlib) on loopback, serving a scratch folder:
// login failures, listings and the find walk, transfers both ways, folders, deletes, raw
// commands, both passive forms, and what a DOS-style listing gives; a server that never answers,
// and hostile ones (hostile_ftp_server.py) that trickle, flood or fall silent.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "host_fixture.h"
#include "hostlib/ftp_client_object.h"

// Drives the FTP client at three levels: scripts using TFTPConnection, the TFtpClientObject behind
// it, and the bare TFtpClient. The FtpTest fixture makes a scratch folder per process with a
// served and a local half, starts a Python server as a child process and learns its port from the
// first line the child prints. Tests start a server, connect to the address returned or to port_,
// then check results, files on both sides and sometimes the server's command log. The fixture
// tracks one server at a time, so a test that needs another must call StopServer first.
extern char** environ;

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPython = "/usr/bin/python3";  // Debian's, where python3-pyftpdlib installs
constexpr const char* kPassword = "s3cret-Pw";

// Runs a program to its end; its exit status.
int RunProgram(std::vector<std::string> args) {
  // posix_spawn wants a null-terminated array of writable pointers. They point into args, which is
  // taken by value and so outlives the call. argv[0] must be a full path, since posix_spawn does
  // not search PATH.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A program killed by a signal has no exit status, so it gives -1, as does one that could not be
  // started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveFtpServer() {
  // The static keeps the answer, so the interpreter is started for this check once per test
  // process and not once per test.
  static const bool have = RunProgram({kPython, "-c", "import pyftpdlib"}) == 0;
  return have;
}

class FtpTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The skip returns before base_ is set, but TearDown still runs; that is why it tests base_
    // for empty before removing anything.
    if (!HaveFtpServer()) GTEST_SKIP() << "python3-pyftpdlib is not installed (scripts/setup installs it)";
    // The process id keeps test processes running side by side out of each other's folders. A
    // folder left by an earlier process with the same id is cleared next.
    base_ = fs::temp_directory_path() / ("kv_ftp_" + std::to_string(getpid()));
    fs::remove_all(base_);
    fs::create_directories(Served() / "sub");
    fs::create_directories(Local());
    Write(Served() / "a.txt", "alpha");
    // The length 5 is needed because the bytes hold a NUL, at which a plain C string would end
    // after "b". NUL, CR LF and 0xFF together show up any text conversion during a transfer.
    Write(Served() / "sub" / "b.bin", std::string("b\0\r\n\xff", 5));
  }
  void TearDown() override {
    StopServer();
    if (!base_.empty()) fs::remove_all(base_);
  }

  // Starts the server with extra options; the address scripts open.
  std::string StartServer(std::vector<std::string> options = {}) {
    std::vector<std::string> args{kPython, KV_TEST_DATA "/ftp_server.py", Served().string(), "tester", kPassword};
    args.insert(args.end(), options.begin(), options.end());
    return Spawn(std::move(args));
  }
  // Starts hostile_ftp_server.py in `mode` (see there); the address scripts open.
  std::string StartHostileServer(const std::string& mode) {
    return Spawn({kPython, KV_TEST_DATA "/hostile_ftp_server.py", mode});
  }
  void StopServer() {
    // The test for a positive id matters: kill with 0 or -1 would signal a whole group of
    // processes. Waiting reaps the child, and the reset to 0 makes a second call do nothing.
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    server_ = 0;
  }
  // Starts the child with its standard output on a pipe and waits for a line such as "PORT 2121",
  // which gives port 2121. The checks are EXPECT and not ASSERT because ASSERT can only be used in
  // functions returning void.
  std::string Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    EXPECT_EQ(posix_spawn(&server_, kPython, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its own copy of the write end, or the read below would not see end of
    // file if the child died before printing its port.
    close(out[1]);
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    // A generous wait: Python starts slowly on a loaded machine.
    while (poll(&p, 1, 60000) == 1 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    EXPECT_EQ(line.rfind("PORT ", 0), 0u) << "the test server did not start: " << line;
    // A missing or short line gives port 0 instead of an exception from stoi on an empty string;
    // the check above has already failed the test by then.
    port_ = line.size() > 5 ? std::stoi(line.substr(5)) : 0;
    return "127.0.0.1:" + std::to_string(port_);
  }

  fs::path Served() const { return base_ / "served"; }
  fs::path Local() const { return base_ / "local"; }
  static void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // How often the server's command log holds `command`.
  static size_t Count(const std::string& log, const std::string& command) {
    size_t n = 0;
    // Each search resumes one character past the last match, which also keeps the loop from
    // finding the same place again.
    for (size_t at = 0; (at = log.find(command, at)) != std::string::npos; ++at) ++n;
    return n;
  }
  // Script text: R is the local folder, A the server's address, P the password, f a connection;
  // B and I give Booleans and Integers as text. Lines end in LF.
  std::string Run(const std::string& address, const std::string& text) {
    std::string out = testing::RunWithHostUnits(
        "const R = '" + Local().string() + "/'; const A = '" + address + "'; const P = '" + kPassword + "'; " +
        "function B(v: Boolean): String; begin if v then Result := 'True' else Result := 'False'; end; " +
        "function I(v: Integer): String; begin Result := IntToStr(v); end; var f: TFTPConnection;\n" + text);
    std::erase(out, '\r');  // PrintLn ends lines with CR LF
    return out;
  }
  // Run with a time limit of one second and a generous deadline for the stop to come: past it
  // the server goes, which ends any wait.
  std::string RunForASecond(const std::string& address, const std::string& text) {
    // The script runs on another thread so that this one can watch the clock. The lambda borrows
    // address and text, which is sound because run.get() waits for it before this function
    // returns.
    auto run = std::async(std::launch::async, [&] {
      return testing::RunWithHostUnitsFor(1, "const R = '" + Local().string() + "/'; const A = '" + address +
                                                 "'; var f: TFTPConnection;\n" + text);
    });
    if (run.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "the script was not stopped at its time limit";
      StopServer();
    }
    return run.get();
  }
  size_t LocalFileCount() const { return size_t(std::distance(fs::directory_iterator(Local()), {})); }
  // A client object logged in to the server.
  std::unique_ptr<TFtpClientObject> Open(const std::string& address) {
    auto ftp = std::make_unique<TFtpClientObject>();
    ftp->Host = address;
    ftp->UserID = "tester";
    ftp->PWD = kPassword;
    EXPECT_TRUE(ftp->Connect()) << ftp->LastError;
    return ftp;
  }

  // Stays empty if the test was skipped; otherwise the root of the served and local folders.
  // Server logs go directly in it, where they affect neither listings nor local file counts.
  fs::path base_;
  pid_t server_ = 0;
  // Set by Spawn, for tests that use TFtpClient, which takes host and port apart; TFtpClientObject
  // takes "host:port" in Host.
  int port_ = 0;
};

TEST(FtpListing, NameFolderAndSizeOfDosAndUnixLines) {
  struct Case { const char* line; const char* name; bool dir; int size; };
  // Size is -1 where the line gives none, as for a DOS folder, while a Unix folder keeps its 4096.
  // Blanks inside a name survive, a link keeps its arrow and target, and lines that fit neither
  // form still give a name without failing: "total 12" yields "12".
  for (auto [line, name, dir, size] : {
           Case{"12-31-99  10:00PM       <DIR>          Saved Games", "Saved Games", true, -1},
           {"01-02-03  09:15AM             1234 level 1.zrd", "level 1.zrd", false, 1234},
           {"-rw-r--r--   1 anna     staff        5120 Dec 31  1999 notes.txt", "notes.txt", false, 5120},
           {"-rw-r--r--   1 1000     1000           12 Dec 13 06:00 two  blanks", "two  blanks", false, 12},
           {"drwxr-xr-x   2 0        0            4096 Jan  1 12:00 sub", "sub", true, 4096},
           {"lrwxrwxrwx   1 anna     staff          5 Jan  1 12:00 link -> a.txt", "link -> a.txt", false, 5},
           {"total 12", "12", false, -1},
           {"single", "single", false, -1},
           {"", "", false, -1}}) {
    TFtpListingEntry entry = ParseListingLine(line);
    EXPECT_EQ(entry.Name, name) << line;
    EXPECT_EQ(entry.IsDir, dir) << line;
    EXPECT_EQ(entry.Size, size) << line;
  }
}

TEST(FtpClient, ASilentServerEndsTheWaitWithAnError) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in address is still 0, so the system picks a free one; getsockname below reads back
  // which.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  TFtpClient client;  // the connection is taken by the backlog; no greeting ever comes
  client.Host = "127.0.0.1";
  client.Port = ntohs(address.sin_port);
  // Short, because the test waits out this whole time.
  client.TimeoutMs = 200;
  bool disconnected = false;
  client.OnDisconnected = [&] { disconnected = true; };
  try {
    client.Connect();
    ADD_FAILURE() << "no error";
  } catch (const EFtpError& e) {
    EXPECT_EQ(e.Message(), "Reading timed out.");
  }
  EXPECT_FALSE(client.Connected());
  // The disconnect callback must fire even though the connection failed before any login.
  EXPECT_TRUE(disconnected);
  close(listener);
}

TEST_F(FtpTest, LoginFailuresSayWhyAndNeverShowThePassword) {
  std::string address = StartServer();
  // The wrong password contains the right one, so looking for P in the error and status would
  // catch either being echoed. The second attempt goes through the properties and Connect instead
  // of Open, and GetFile without a connection returns False with a reason instead of raising.
  std::string out = Run(address, R"(
    f := TFTPConnection.Create;
    PrintLn(B(f.Open(A, 'tester', 'wrong' + P)));
    PrintLn(B(Pos(P, f.LastError + f.Status) = 0));
    PrintLn(Copy(f.LastError, 1, 3) + ' ' + f.Status);
    f.Host := A; f.Username := 'nobody'; f.Password := P;
    PrintLn(B(f.Connect));
    PrintLn(B(Pos(P, f.LastError + f.Status) = 0));
    PrintLn(B(f.GetFile('a.txt', R + 'a.txt')) + ' ' + f.LastError);
    PrintLn(B(f.Password = P));
    f.Free;
  )");
  EXPECT_EQ(out, "False\nTrue\n530 Disconnected.\nFalse\nTrue\nFalse not connected\nTrue\n");

  // Nothing listens on the port once the server is gone.
  TearDown();
  server_ = 0;
  out = Run(address, R"(
    f := TFTPConnection.Create;
    PrintLn(B(f.Open(A, 'tester', P)));
    PrintLn(f.LastError);
    f.Execute('NOOP');
  )");
  // Open reports a refused connection through its result and LastError, whereas Execute raises, so
  // its message comes after the "|" and ends the script.
  EXPECT_EQ(out, "False\nCannot connect to " + address + ": Connection refused\n|Not connected.");
}

TEST_F(FtpTest, TransfersFoldersDeletesAndRawCommands) {
  std::string address = StartServer();
  Write(Local() / "up.txt", "uploaded\r\n");
  std::string out = Run(address, R"(
    f := TFTPConnection.Create;
    var s: String;
    PrintLn(B(f.Open(A, 'tester', P)) + ' ' + f.CurrentDir + ' [' + f.LastError + ']');
    s := f.FindFirst('');
    while s <> '' do begin Print(s + ';'); s := f.FindNext; end;
    PrintLn(''); f.FindClose;
    PrintLn(B(f.IsDirectory('sub')) + ' ' + B(f.IsDirectory('a.txt')) + ' ' + I(f.Filesize('a.txt')) + ' ' + I(f.Filesize('sub')));
    PrintLn(B(f.GetFile('a.txt', R + 'a.txt')) + ' ' + f.Status);
    PrintLn(B(f.PutFile(R + 'up.txt', 'up.txt')) + ' ' + I(f.Filesize('up.txt')));
    PrintLn(B(f.PutFile(R + 'up.txt', 'caf' + #233 + '.txt')));
    PrintLn(B(f.MakeDir('new dir')) + ' ' + B(f.IsDirectory('new dir')));
    PrintLn(B(f.ChangeDir('sub')) + ' ' + f.CurrentDir + ' ' + I(f.Filesize('b.bin')));
    PrintLn(B(f.GetFile('b.bin', R + 'b.bin')));
    PrintLn(B(f.ChangeDir('/nowhere')) + ' ' + Copy(f.LastError, 1, 3) + ' ' + f.CurrentDir);
    PrintLn(B(f.ChangeDir('..')) + ' ' + B(f.RemoveDir('new dir')) + ' ' + B(f.IsDirectory('new dir')));
    PrintLn(I(f.Execute('RNFR a.txt')) + ' ' + I(f.Execute('RNTO renamed.txt')) + ' ' + I(f.Execute('BOGUS')));
    PrintLn(I(f.Execute('HELP')) + ' ' + I(f.Execute('NOOP')) + ' ' + I(f.CreateSAVF('LIB', 'F', 'x')));
    PrintLn(B(f.DeleteFile('up.txt')) + ' ' + I(f.Filesize('up.txt')) + ' ' + f.LastError);
    PrintLn(B(f.DeleteFile('up.txt')) + ' ' + Copy(f.LastError, 1, 3));
    PrintLn('[' + f.LastResponse + ']');
    f.Close;
    PrintLn(f.Status);
    f.Free;
  )");
  // The lines follow the script's PrintLn calls in order. 10 is the size of "uploaded" plus CR LF,
  // so the upload kept its line end. A failed ChangeDir leaves CurrentDir at /sub. Execute hands
  // back the server's reply code, 500 for an unknown command, without raising. Filesize gives -1
  // both for a folder and for a file that is gone.
  EXPECT_EQ(out,
            "True / []\n"
            "a.txt;sub;\n"
            "True False 5 -1\n"
            "True Transfer complete.\n"
            "True 10\n"
            "True\n"
            "True True\n"
            "True /sub 5\n"
            "True\n"
            "False 550 /sub\n"
            "True True False\n"
            "350 250 500\n"
            "214 200 500\n"
            "True -1 File does not exists\n"
            "False 550\n"
            "[]\n"
            "Disconnected.\n");
  EXPECT_EQ(Read(Local() / "a.txt"), "alpha");
  EXPECT_EQ(Read(Local() / "b.bin"), std::string("b\0\r\n\xff", 5));
  EXPECT_EQ(Read(Served() / "caf\xc3\xa9.txt"), "uploaded\r\n");  // names reach the server as UTF-8
  EXPECT_TRUE(fs::exists(Served() / "renamed.txt"));
  EXPECT_FALSE(fs::exists(Served() / "up.txt"));
  EXPECT_FALSE(fs::exists(Served() / "new dir"));
}

// Connect acts as a toggle: on an open connection it disconnects and still returns True, so a
// caller cannot read True as "connected".
TEST_F(FtpTest, ConnectOnAnOpenConnectionClosesIt) {
  auto ftp = Open(StartServer());
  EXPECT_TRUE(ftp->Connect());
  EXPECT_FALSE(ftp->Client.Connected());
  EXPECT_EQ(ftp->Status, "Disconnected.");
  EXPECT_TRUE(ftp->Connect()) << ftp->LastError;  // and the next one opens it again
  EXPECT_TRUE(ftp->Client.Connected());
}

TEST_F(FtpTest, FreeAndForgottenObjectsCloseTheirConnections) {
  fs::path log = base_ / "server.log";
  std::string out = Run(StartServer({"--log", log.string()}), R"(
    f := TFTPConnection.Create;
    PrintLn(B(f.Open(A, 'tester', P)));
    f.Free;
    f := TFTPConnection.Create;
    PrintLn(B(f.Open(A, 'tester', P)));
  )");
  EXPECT_EQ(out, "True\nTrue\n");
  // One QUIT comes from Free. The second object is not freed by the script, so the other QUIT has
  // to come from its release when the script ends.
  EXPECT_EQ(Count(Read(log), "<- QUIT"), 2u);
}

TEST_F(FtpTest, DosListingGivesSizesAndFolders) {
  std::string out = Run(StartServer({"--dos"}), R"(
    f := TFTPConnection.Create;
    f.Open(A, 'tester', P);
    PrintLn(I(f.Filesize('a.txt')) + ' ' + B(f.IsDirectory('sub')) + ' ' + I(f.Filesize('sub')) + ' ' + B(f.IsDirectory('a.txt')));
    PrintLn(I(f.Filesize('A.TXT')) + ' ' + f.LastError);
  )");
  // File names are matched with case, so 'A.TXT' does not find a.txt even in a DOS-style listing.
  EXPECT_EQ(out, "5 True -1 False\n-1 File does not exists\n");
}

TEST_F(FtpTest, PassiveFallbackConnectsToTheControlPeerOnly) {
  // No EPSV, and PASV replies name an address that is not the server's: the client still
  // transfers, from the server it is talking to.
  auto ftp = Open(StartServer({"--no-epsv", "--masquerade", "203.0.113.9"}));
  // No listing was asked for here: connecting already fetched the folder, a.txt and sub, which
  // took one passive data connection.
  EXPECT_EQ(ftp->Listing.size(), 2u);
  EXPECT_TRUE(ftp->GetFile("a.txt", (Local() / "a.txt").string())) << ftp->LastError;
  EXPECT_EQ(Read(Local() / "a.txt"), "alpha");
}

TEST_F(FtpTest, DeleteDuringAFindWalkKeepsTheListing) {
  auto ftp = Open(StartServer());
  EXPECT_EQ(ftp->FindFirst("sub"), "b.bin");
  std::vector<std::string> walk = ftp->Listing;
  EXPECT_TRUE(ftp->DeleteFile("a.txt")) << ftp->LastError;
  // A delete would normally change the folder's listing, but while a find walk is open the refresh
  // is held back, or FindNext would go on in a different list. FindClose then brings in the
  // current folder, where only sub is left.
  EXPECT_EQ(ftp->Listing, walk);
  ftp->FindClose();
  // ASSERT, because the next line reads the first entry and must not run on an empty listing.
  ASSERT_EQ(ftp->Listing.size(), 1u);
  EXPECT_EQ(ParseListingLine(ftp->Listing[0]).Name, "sub");
}

TEST_F(FtpTest, FailedTransfersKeepLocalFilesGiveTheReasonAndUploadsRetry) {
  fs::path log = base_ / "server.log";
  auto ftp = Open(StartServer({"--read-only", "--log", log.string()}));
  // Without this the repeated upload attempts below would pause between tries.
  ftp->RetryDelayMs = 0;
  Write(Local() / "keep.txt", "old");
  // The local target already exists on purpose: a download that fails must leave its old content
  // in place.
  EXPECT_FALSE(ftp->GetFile("missing.txt", (Local() / "keep.txt").string()));
  EXPECT_EQ(ftp->LastError.substr(0, 3), "550");
  EXPECT_EQ(Read(Local() / "keep.txt"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(Local()), {}), 1);  // no temporary file left
  EXPECT_FALSE(ftp->PutFile((Local() / "keep.txt").string(), "keep.txt"));
  EXPECT_EQ(ftp->LastError.substr(0, 3), "550");
  EXPECT_EQ(Count(Read(log), "<- STOR keep.txt"), 5u);  // an upload is tried five times before it gives up
  EXPECT_FALSE(ftp->PutFile((Local() / "none.txt").string(), "none.txt"));
  EXPECT_NE(ftp->LastError.find("none.txt"), std::string::npos) << ftp->LastError;
  // Neither the server's refusals nor the missing local file may cost the connection.
  EXPECT_TRUE(ftp->Client.Connected());
}

// CR LF ends an FTP command, so text after it would reach the server as a command of its own.
// DeleteFile turns the refusal into False and LastError, Execute raises it, and a.txt still being
// there shows that the second DELE was not carried out.
TEST_F(FtpTest, ACommandWithALineBreakIsRefused) {
  std::string out = Run(StartServer(), R"(
    f := TFTPConnection.Create;
    f.Open(A, 'tester', P);
    PrintLn(B(f.DeleteFile('x' + #13#10 + 'DELE a.txt')) + ' ' + f.LastError);
    f.Execute('NOOP' + #13#10 + 'DELE a.txt');
  )");
  EXPECT_EQ(out, "False An FTP command cannot hold a line break.\n"
                 "|An FTP command cannot hold a line break.");
  EXPECT_TRUE(fs::exists(Served() / "a.txt"));
}

TEST_F(FtpTest, AFolderListingLongerThanItsLimitEndsInAnErrorNamingTheHost) {
  for (int i = 0; i < 50; ++i) Write(Served() / ("file" + std::to_string(i) + ".txt"), "x");
  StartServer();
  TFtpClient client;
  client.Host = "127.0.0.1";
  client.Port = port_;
  client.Username = "tester";
  client.Password = kPassword;
  client.Connect();
  // The 50 files made here plus a.txt and sub.
  EXPECT_EQ(client.List("").size(), 52u);  // within the default limit
  client.MaxListingBytes = 1000;
  try {
    client.List("");
    ADD_FAILURE() << "a listing over its limit was taken";
  } catch (const EFtpError& e) {
    EXPECT_EQ(e.Message(), "The folder listing from 127.0.0.1 is longer than 1000 bytes.");
  }
  // An answer of "/" shows that the replies are still in step after the listing was cut short; a
  // leftover reply would be taken for this one.
  EXPECT_EQ(client.RetrieveCurrentDir(), "/");  // the connection goes on
}

TEST_F(FtpTest, AServerThatTricklesHoldsTheScriptOnlyUntilItsTimeLimit) {
  // One byte every 5 s: never silent long enough for the server's time-out.
  struct Case { const char* mode; const char* stoppedAt; };
  for (auto [mode, stoppedAt] : {Case{"trickle-reply", "[line: 3, column: 6]"}, {"trickle-data", "[line: 4, column: 5]"}}) {
    std::string address = StartHostileServer(mode);
    Write(Local() / "got.txt", "old");
    std::string out = RunForASecond(address,
                                    "f := TFTPConnection.Create;\n"
                                    "if f.Open(A, 'tester', 'pw') then\n"
                                    "  f.GetFile('slow.bin', R + 'got.txt');\n"
                                    "PrintLn('not reached');\n");
    EXPECT_EQ(out, std::string("|Runtime Error: Script was stopped. ") + stoppedAt) << mode;
    EXPECT_EQ(Read(Local() / "got.txt"), "old") << mode;
    EXPECT_EQ(LocalFileCount(), 1u) << mode << ": the stopped download's temporary file is gone";
    // Needed in each round, since the next Spawn overwrites server_ and the old child would be
    // left running.
    StopServer();
  }
}

TEST_F(FtpTest, ADownloadPastItsLimitIsRefusedAndLeavesNoFile) {
  struct Case { const char* mode; int64_t limit; const char* error; };
  // The limits are 2 to the power 30 and 20, which the messages spell out as 1073741824 and
  // 1048576 bytes.
  for (auto [mode, limit, error] : {
           // announced by SIZE: refused before the transfer
           Case{"huge", int64_t(1) << 30, "The file \"big.bin\" from 127.0.0.1 is larger than 1073741824 bytes."},
           // not announced, and without end: refused once past the limit
           {"endless", 1 << 20, "The file \"big.bin\" from 127.0.0.1 is larger than 1048576 bytes."}}) {
    auto ftp = Open(StartHostileServer(mode));
    ftp->Client.MaxDownloadBytes = limit;
    Write(Local() / "big.bin", "old");
    EXPECT_FALSE(ftp->GetFile("big.bin", (Local() / "big.bin").string())) << mode;
    EXPECT_EQ(ftp->LastError, error) << mode;
    EXPECT_EQ(Read(Local() / "big.bin"), "old") << mode;
    EXPECT_EQ(LocalFileCount(), 1u) << mode << ": no temporary file left";
    // A 200 here means the aborted transfer left no unread reply behind that NOOP would pick up
    // instead.
    EXPECT_EQ(ftp->SendCommand("NOOP"), 200) << mode << ": the connection goes on";
    // The client goes before the server, so that it closes its connection while the other end is
    // still there.
    ftp.reset();
    StopServer();
  }
}

TEST_F(FtpTest, AServerSilentInTheMiddleOfADownloadIsGivenOneTimeOutNotTwo) {
  // The data stops after 1 MB and no reply follows: the silence limit runs once from the last
  // byte, not once for the data and again for the server's word on the broken transfer.
  StartHostileServer("silent-after-1m");
  TFtpClient client;
  client.Host = "127.0.0.1";
  client.Port = port_;
  client.TimeoutMs = 2000;
  client.Connect();
  try {
    client.Get("big.bin", (Local() / "big.bin").string());
    ADD_FAILURE() << "no error";
  } catch (const EFtpError& e) {
    EXPECT_EQ(e.Message(), "Reading timed out.");
  }
  // Counts expired waits: a second one, for the reply after the data broke off, would make this 2
  // and double the 2 seconds the caller is held.
  EXPECT_EQ(client.TimeOuts(), 1);
  EXPECT_FALSE(client.Connected());  // the reply it missed would put the next exchange out of step
  // The megabyte that did arrive must not remain, neither under the target name nor in a temporary
  // file.
  EXPECT_EQ(LocalFileCount(), 0u);
}

}  // namespace
}  // namespace kv
