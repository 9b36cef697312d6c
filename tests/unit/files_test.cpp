// OS file helpers: lexical path cleaning in both styles, environment variables, whole-file reads,
// the replace-by-rename write and appending.
#include "os/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "held_file.h"
#include "scratch_folder.h"
#include "test_helpers.h"

namespace {

constexpr PathStyle kLinux{'/', false};

TEST(CleanPath, LinuxRules) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},
      {".", "."},
      {"/", "/"},
      {"//", "/"},
      {"a//b/./c/", "a/b/c"},
      {"/../a", "/a"},
      {"/a/b/../../..", "/"},
      {"a/..", "."},
      {"a/../..", ".."},
      {"../../a/b/../c", "../../a/c"},
      {"./a/.b/..c", "a/.b/..c"},
      {"a\\b", "a\\b"},
      {"C:/x", "C:/x"},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(cleanPath(path, kLinux), want) << path;
}

TEST(CleanPath, WindowsRules) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},
      {"C:\\Users\\Ali\\AppData\\Local\\", "C:\\Users\\Ali\\AppData\\Local"},
      {"C:/Users//Ali/./AppData", "C:\\Users\\Ali\\AppData"},
      {"C:", "C:."},
      {"C:\\", "C:\\"},
      {"C:\\..\\x", "C:\\x"},
      {"c:x\\..\\y", "c:y"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"//server/share/a/../b/", "\\\\server\\share\\b"},
      {"\\\\server\\share\\..\\x", "\\\\server\\share\\x"},
      {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\b"},
      {"a\\..\\c:x", ".\\c:x"},
      {"\\a\\..\\??\\c:\\x", "\\.\\??\\c:\\x"},
      {"a:b", "a:b"},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(cleanPath(path, kWindowsPaths), want) << path;
}

TEST(JoinPath, JoinsWithOneSeparatorAndCleans) {
  EXPECT_EQ(joinPath("/tmp", "VELMOR", kLinux), "/tmp/VELMOR");
  EXPECT_EQ(joinPath("/tmp/", "/VELMOR/", kLinux), "/tmp/VELMOR");
  EXPECT_EQ(joinPath("", "VELMOR", kLinux), "VELMOR");
  EXPECT_EQ(joinPath("/tmp", "", kLinux), "/tmp");
  EXPECT_EQ(joinPath("", "", kLinux), "");
  EXPECT_EQ(joinPath("C:\\Users\\Ali\\AppData\\Local", "VELMOR", kWindowsPaths),
            "C:\\Users\\Ali\\AppData\\Local\\VELMOR");
  EXPECT_EQ(joinPath("C:/Temp/", "VELMOR", kWindowsPaths), "C:\\Temp\\VELMOR");
  EXPECT_EQ(joinPath("C:\\", "\\VELMOR", kWindowsPaths), "C:\\VELMOR");
  EXPECT_EQ(joinPath("\\", "\\server", kWindowsPaths), "\\server");  // never a share out of two plain parts
  EXPECT_EQ(joinPath("C:", "VELMOR", kWindowsPaths), "C:VELMOR");
  EXPECT_EQ(joinPath("\\\\server\\share", "VELMOR", kWindowsPaths), "\\\\server\\share\\VELMOR");
}

TEST(EnvironmentVariable, TellsUnsetFromEmpty) {
  const std::string name = "EK_TEST_VARIABLE_\xC3\x87";
  {
    EnvironmentOverride set(name,
                            "de\xC4\x9F"
                            "er");
    EXPECT_EQ(environmentVariable(name),
              "de\xC4\x9F"
              "er");
  }
  {
    EnvironmentOverride set(name, std::string(300, 'x'));  // longer than the first buffer on Windows
    EXPECT_EQ(environmentVariable(name), std::string(300, 'x'));
  }
  {
    EnvironmentOverride set(name, "");
    const auto value = environmentVariable(name);
    // Some systems drop a variable set to empty; either way it reads as no text.
    EXPECT_EQ(value.value_or(""), "");
  }
  EXPECT_EQ(environmentVariable(name), std::nullopt);
}

TEST(ReadWholeFile, ReturnsTheExactBytes) {
  ScratchFolder folder;
  const std::string bytes("line\r\n\0\xFF\x1A tail", 13);
  writeBytes(folder.at("f.bin"), bytes);
  EXPECT_EQ(readWholeFile(folder.at("f.bin")), bytes);
  writeBytes(folder.at("empty"), "");
  EXPECT_EQ(readWholeFile(folder.at("empty")), "");
  EXPECT_EQ(readWholeFile(folder.at("missing")), std::nullopt);
  EXPECT_EQ(readWholeFile(folder.Path), std::nullopt);
}

TEST(ReplaceFileAtomically, ReplacesAndCleansUp) {
  ScratchFolder folder;
  const std::string path = folder.at("record");
  ASSERT_TRUE(replaceFileAtomically(path, "first", HeldTarget::Wait));
  ASSERT_TRUE(replaceFileAtomically(path, std::string("se\0cond", 7), HeldTarget::NoWait));
  EXPECT_EQ(readBytes(path), std::string("se\0cond", 7));
  EXPECT_FALSE(std::filesystem::exists(fsPath(path + ".tmp")));

  // A stale temporary file from an interrupted run is simply overwritten.
  writeBytes(path + ".tmp", "stale and much longer than the new text");
  ASSERT_TRUE(replaceFileAtomically(path, "third", HeldTarget::Wait));
  EXPECT_EQ(readBytes(path), "third");
  EXPECT_FALSE(std::filesystem::exists(fsPath(path + ".tmp")));
}

TEST(ReplaceFileAtomically, AFailedRenameRemovesTheTemporaryFile) {
  ScratchFolder folder;
  const std::string path = folder.at("taken");
  std::filesystem::create_directory(fsPath(path));
  writeBytes(joinPath(path, "inside"), "x");  // a non-empty folder can be replaced by no rename
  EXPECT_FALSE(replaceFileAtomically(path, "text", HeldTarget::Wait));
  EXPECT_TRUE(std::filesystem::is_directory(fsPath(path)));
  EXPECT_FALSE(std::filesystem::exists(fsPath(path + ".tmp")));
}

// A target held by another program is waited for a moment; any other failure is final at once.
TEST(ReplaceRetryWait, WaitsBrieflyOnlyForAHeldTarget) {
  using std::chrono::milliseconds;
  EXPECT_EQ(replaceRetryWait(1, ReplaceFailure::HeldOrDenied), milliseconds(25));
  EXPECT_EQ(replaceRetryWait(2, ReplaceFailure::HeldOrDenied), milliseconds(50));
  EXPECT_EQ(replaceRetryWait(1, ReplaceFailure::Other), std::nullopt);
  EXPECT_EQ(replaceRetryWait(0, ReplaceFailure::HeldOrDenied), std::nullopt);
  int tries = 1;
  milliseconds waited{0};
  while (const auto wait = replaceRetryWait(tries, ReplaceFailure::HeldOrDenied)) {
    waited += *wait;
    ++tries;
  }
  EXPECT_GE(tries, 4) << "a few tries";
  EXPECT_LE(tries, 10);
  // Long enough for a scan of a few hundred milliseconds, short enough for a save on the UI thread.
  EXPECT_GE(waited, milliseconds(400));
  EXPECT_LE(waited, milliseconds(1000));
}

// A target held by another program for 150 ms: a writer that waits lands once it is let go; one
// that must never stall (the log, on the UI thread) gives up before that and leaves the target
// whole. (Linux replaces an open file: both land.)
TEST(ReplaceFileAtomically, WaitsForAHeldTargetOnlyWhenAsked) {
  using std::chrono::milliseconds;
  for (const HeldTarget held : {HeldTarget::Wait, HeldTarget::NoWait}) {
    SCOPED_TRACE(held == HeldTarget::Wait ? "Wait" : "NoWait");
    ScratchFolder folder;
    const std::string path = folder.at("record");
    writeBytes(path, "old");
    HeldFile scanner(path);
    const bool hindered = scanner.held() && held == HeldTarget::NoWait;
    scanner.releaseAfter(milliseconds(150));
    const auto start = Clock::now();
    EXPECT_EQ(replaceFileAtomically(path, "new", held), !hindered);
    if (hindered) {
      EXPECT_LT(since(start).count(), 150) << "it waited for the holder";
    }
    EXPECT_EQ(readBytes(path), hindered ? "old" : "new");
    EXPECT_FALSE(std::filesystem::exists(fsPath(path + ".tmp")));
  }
}

TEST(ReplaceFileAtomically, FailsWithoutAFolder) {
  ScratchFolder folder;
  EXPECT_FALSE(replaceFileAtomically(joinPath(folder.at("absent"), "record"), "text", HeldTarget::Wait));
  EXPECT_FALSE(std::filesystem::exists(fsPath(folder.at("absent"))));
}

TEST(AppendToFile, CreatesThenAppends) {
  ScratchFolder folder;
  const std::string path = folder.at("log");
  ASSERT_TRUE(appendToFile(path, "one\n"));
  ASSERT_TRUE(appendToFile(path, "two\n"));
  EXPECT_EQ(readBytes(path), "one\ntwo\n");
  EXPECT_FALSE(appendToFile(joinPath(folder.at("absent"), "log"), "x"));
}

TEST(CreateDirectories, MakesMissingParentsAndToleratesExisting) {
  ScratchFolder folder;
  const std::string deep = joinPath(joinPath(folder.at("a"),
                                             "\xC3\x87"
                                             "ok"),
                                    "b");
  EXPECT_TRUE(createDirectories(deep));
  EXPECT_TRUE(createDirectories(deep));
  EXPECT_TRUE(std::filesystem::is_directory(fsPath(deep)));
  writeBytes(folder.at("file"), "x");
  EXPECT_FALSE(createDirectories(folder.at("file")));
  EXPECT_FALSE(createDirectories(joinPath(folder.at("file"), "below")));
}

}  // namespace
