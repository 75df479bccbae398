#include "cfgfile/Messages.h"

#include <gtest/gtest.h>

namespace {

TEST(Messages, NameThePathAndTheSystemText) {
  EXPECT_EQ(cfgfile::CannotOpen("/tmp/a.cfg", "No such file or directory"),
            "Impossible d'ouvrir le fichier \"/tmp/a.cfg\". No such file or directory");
  EXPECT_EQ(cfgfile::CannotCreate("/tmp/a.cfg", "Permission denied.\r\n"),
            "Impossible de créer le fichier \"/tmp/a.cfg\". Permission denied");
}

struct TrimCase {
  const char* text;
  const char* trimmed;
};

TEST(Messages, SystemTextLosesTrailingSpacesControlsAndFullStops) {
  const TrimCase cases[] = {
      {"", ""},
      {"Permission denied", "Permission denied"},
      {"Accès refusé. \r\n", "Accès refusé"},
      {"Fin...", "Fin"},
      {" . \t\x7F", ""},
      {"a. b.", "a. b"},
      {"Fini!", "Fini!"},
  };
  for (const TrimCase& c : cases) EXPECT_EQ(cfgfile::TrimSystemText(c.text), c.trimmed) << c.text;
}

struct PathCase {
  const char* path;
  const char* current;
  const char* full;
};

TEST(Messages, FullPathIsResolvedOnTheTextAlone) {
  const PathCase cases[] = {
      {"a.cfg", "/home/u", "/home/u/a.cfg"},
      {"/etc/x.cfg", "/home/u", "/etc/x.cfg"},
      {"./sub//a.cfg", "/home/u", "/home/u/sub/a.cfg"},
      {"../a.cfg", "/home/u", "/home/a.cfg"},
      {"../../../../a.cfg", "/home/u", "/a.cfg"},
      {"sub/../../v/./a.cfg", "/home/u", "/home/v/a.cfg"},
      {"", "/home/u", "/home/u/"},
      {"sub/", "/home/u", "/home/u/sub/"},
      {"/", "/home/u", "/"},
      {"..", "/", "/"},
      {"a\\b:c.cfg", "/w", "/w/a\\b:c.cfg"},
  };
  for (const PathCase& c : cases)
    EXPECT_EQ(cfgfile::FullPath(c.path, c.current), c.full) << c.path << " in " << c.current;
}

}  // namespace
