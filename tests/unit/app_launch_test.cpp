// Edge's command line for the waiter application: URL, argument order, Windows quoting and where
// Edge is looked for.
#include "connection/app_launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_folder.h"

namespace {


// Reads a command line back the way CommandLineToArgvW reads the arguments after the program name:
// space and tab split outside quotes; 2n backslashes before a quote give n backslashes and the quote
// toggles quoting, 2n+1 give n backslashes and a literal quote; other backslashes are literal.
std::vector<std::string> readBack(const std::string& line) {
  const auto blank = [&](std::size_t at) { return line[at] == ' ' || line[at] == '\t'; };
  std::vector<std::string> out;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && blank(i)) ++i;
    if (i == line.size()) return out;
    std::string argument;
    bool quoted = false;
    while (i < line.size() && (quoted || !blank(i))) {
      std::size_t backslashes = 0;
      for (; i < line.size() && line[i] == '\\'; ++i) ++backslashes;
      if (i < line.size() && line[i] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument += '"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        argument.append(backslashes, '\\');
        if (i < line.size() && (quoted || !blank(i))) argument += line[i++];
      }
    }
    out.push_back(argument);
  }
}

TEST(QuoteWindowsArgument, FollowsTheCommandLineRules) {
  struct Case {
    std::string Argument;
    std::string Quoted;
  };
  const Case cases[] = {
      {"--no-first-run", "--no-first-run"},
      {"--app=http://10.0.0.5:8787/pc?ek=1", "--app=http://10.0.0.5:8787/pc?ek=1"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"a\tb", "\"a\tb\""},
      // Backslashes not followed by a quote stay single, quoted or not.
      {"C:\\Edge\\msedge.exe", "C:\\Edge\\msedge.exe"},
      {"C:\\Program Files\\Edge", "\"C:\\Program Files\\Edge\""},
      {"trailing\\", "trailing\\"},
      // A trailing backslash meets the closing quote and is doubled, otherwise it would escape it.
      {"C:\\Data Folder\\", "\"C:\\Data Folder\\\\\""},
      {"a b\\\\", "\"a b\\\\\\\\\""},
      // A quote forces quoting and gets a backslash; backslashes in front of it are doubled.
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"\"", "\"\\\"\""},
      {"ü ş", "\"ü ş\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Argument);
    EXPECT_EQ(quoteWindowsArgument(c.Argument), c.Quoted);
    EXPECT_EQ(readBack(quoteWindowsArgument(c.Argument)), std::vector<std::string>{c.Argument});
  }
}

TEST(QuoteWindowsArgument, SurvivesAReadBackOfAWholeLine) {
  const std::vector<std::string> arguments = {"",    "x",      "a b", "\\\\",     "\\\"",
                                              "q\"", "end\\ ", "\t",  "\\\\ \\\\"};
  const std::string line = buildCommandLine("prog", arguments);
  std::vector<std::string> expected = {"prog"};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(readBack(line), expected);
}

TEST(EdgeCommandLine, IsTheExactLineForAProfileWithSpaces) {
  const std::string edge = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
  const std::string dataFolder = "C:\\Users\\Garson Bey\\AppData\\Local\\VELMOR\\EkKullanici";
  EXPECT_EQ(buildCommandLine(edge, edgeArguments("192.168.1.20", dataFolder, kWindowsPaths)),
            "\"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe\" "
            "--app=http://192.168.1.20:8787/pc?ek=1 --start-fullscreen --no-first-run "
            "\"--user-data-dir=C:\\Users\\Garson Bey\\AppData\\Local\\VELMOR\\EkKullanici\\WebProfile\"");
  // Without spaces nothing is quoted.
  EXPECT_EQ(buildCommandLine("C:\\Edge\\msedge.exe", edgeArguments("10.0.0.5", "D:\\ek\\", kWindowsPaths)),
            "C:\\Edge\\msedge.exe --app=http://10.0.0.5:8787/pc?ek=1 --start-fullscreen --no-first-run "
            "--user-data-dir=D:\\ek\\WebProfile");
}

TEST(EdgeCommandLine, JoinsTheProfileInTheNativeStyle) {
  const char sep = nativePathStyle().Separator;
  const std::string folder = std::string("base") + sep + "VELMOR";
  const std::vector<std::string> expected = {"--app=http://172.16.4.9:8787/pc?ek=1", "--start-fullscreen",
                                             "--no-first-run",
                                             "--user-data-dir=" + folder + sep + "WebProfile"};
  EXPECT_EQ(edgeArguments("172.16.4.9", folder), expected);
  EXPECT_EQ(appUrl("172.16.4.9"), "http://172.16.4.9:8787/pc?ek=1");
}

TEST(EdgeCandidates, TryProgramFilesThenLocalAppDataSkippingEmptyValues) {
  const std::string tail = "\\Microsoft\\Edge\\Application\\msedge.exe";
  EXPECT_EQ(edgeCandidates({"C:\\Program Files (x86)", "C:\\Program Files", "C:\\Users\\g\\AppData\\Local"},
                           kWindowsPaths),
            (std::vector<std::string>{"C:\\Program Files (x86)" + tail, "C:\\Program Files" + tail,
                                      "C:\\Users\\g\\AppData\\Local" + tail}));
  // A 32-bit Windows has no ProgramFiles(x86); a trailing separator is cleaned away.
  EXPECT_EQ(edgeCandidates({"", "C:\\Program Files\\", "D:\\Local"}, kWindowsPaths),
            (std::vector<std::string>{"C:\\Program Files" + tail, "D:\\Local" + tail}));
  EXPECT_EQ(edgeCandidates({"", "", "D:\\Local"}, kWindowsPaths), (std::vector<std::string>{"D:\\Local" + tail}));
  EXPECT_TRUE(edgeCandidates({"", "", ""}, kWindowsPaths).empty());
}

TEST(EdgeCandidates, ComeFromTheEnvironment) {
  EnvironmentOverride x86("ProgramFiles(x86)", std::string("X86"));
  EnvironmentOverride programFiles("ProgramFiles", std::nullopt);
  EnvironmentOverride local("LOCALAPPDATA", std::string("LOCAL"));
  const EdgeRoots roots = edgeRootsFromEnvironment();
  EXPECT_EQ(roots.ProgramFilesX86, "X86");
  EXPECT_EQ(roots.ProgramFiles, "");
  EXPECT_EQ(roots.LocalAppData, "LOCAL");
}

}  // namespace
