/*
 * Pins the exact French wording of the open and create failures, and how the system's reason is
 * trimmed at its end.
 */
#include "cfgfile/Messages.h"

#include <gtest/gtest.h>

namespace {

TEST(Messages, NameThePathAndTheSystemText) {
  EXPECT_EQ(cfgfile::CannotOpen("/tmp/a.cfg", "No such file or directory"),
            "Impossible d'ouvrir le fichier \"/tmp/a.cfg\". No such file or directory");
  // The full stop and line break that end the reason do not reach the message.
  EXPECT_EQ(cfgfile::CannotCreate("/tmp/a.cfg", "Permission denied.\r\n"),
            "Impossible de créer le fichier \"/tmp/a.cfg\". Permission denied");
}

struct TrimCase {
  const char* text;
  const char* trimmed;
};

// Only the end is cut: "a. b." keeps its inner stop and gives "a. b", while " . \t\x7F" has
// nothing else and becomes empty.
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

}  // namespace
