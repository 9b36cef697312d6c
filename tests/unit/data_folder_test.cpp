// Data folder: where LOCALAPPDATA, or the temporary directory in its absence, puts the program's files.
#include "connection/data_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "connection/pairing_record.h"
#include "scratch_folder.h"

namespace {

// Spells out the expected folder with literal names instead of asking appFolder, so a changed name
// fails the test. With separator "/" the base "base" gives "base/VELMOR/EkKullanici". The base
// must not end in a separator, or the result holds two in a row.
std::string nativeJoin(const std::string& base) {
  const char sep = nativePathStyle().Separator;
  return base + sep + "VELMOR" + sep + "EkKullanici";
}

TEST(AppFolder, LiesBelowLocalAppData) {
  ScratchFolder scratch;
  const char sep = nativePathStyle().Separator;
  {
    EnvironmentOverride local("LOCALAPPDATA", scratch.Path);
    EXPECT_EQ(appFolder(), nativeJoin(scratch.Path));
  }
  {
    // A trailing separator or a "." step is cleaned away.
    EnvironmentOverride local("LOCALAPPDATA", scratch.Path + sep + "." + sep);
    EXPECT_EQ(appFolder(), nativeJoin(scratch.Path));
  }
}

TEST(AppFolder, FallsBackToTheTemporaryDirectory) {
  ScratchFolder scratch;
  const std::string temp = scratch.at("temp");
  // TMPDIR is what Linux reads, TMP and TEMP what GetTempPathW reads.
  EnvironmentOverride tmpdir("TMPDIR", temp);
  EnvironmentOverride tmp("TMP", temp);
  EnvironmentOverride tempVariable("TEMP", temp);
  // Stops the test unless the fallback resolves into the scratch folder, because the loop below
  // creates directories and writes a pairing file there.
  ASSERT_EQ(temporaryDirectory(), temp);

  // An unset variable and one set to the empty string must both count as absent.
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    SCOPED_TRACE(value ? "empty" : "unset");
    EnvironmentOverride local("LOCALAPPDATA", value);
    const std::string folder = appFolder();
    EXPECT_EQ(folder, nativeJoin(temp));
    // The second pass finds the folder and file left by the first, so createDirectories must also
    // return true for a folder that exists.
    ASSERT_TRUE(createDirectories(folder));
    savePair(folder, {"KASA", "10.0.0.5"});
    EXPECT_EQ(readBytes(pairingFilePath(folder)), serializePair({"KASA", "10.0.0.5"}));
  }
}

TEST(AppFolder, NamesTheFilesInsideIt) {
  const std::string folder = nativeJoin("base");
  const char sep = nativePathStyle().Separator;
  EXPECT_EQ(pairingFilePath(folder), folder + sep + "AnaKasa.json");
  EXPECT_EQ(legacyPairingFilePath(folder), folder + sep + "AnaKasa.txt");
  EXPECT_EQ(connectionLogPath(folder), folder + sep + "baglanti.log");
}

}  // namespace
