/*
 * Checks, on a table of messages and expected texts, when a closing full stop is added, the empty
 * message staying empty.
 */
#include "text/ReportText.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* message;
  const char* shown;
};

// A full stop is added only after a character whose code is above that of '.'.
const Case kCases[] = {
    {"", ""},
    {"Disque plein", "Disque plein."},
    {"Erreur 5", "Erreur 5."},
    {"Vraiment?", "Vraiment?."},
    {"Cause :", "Cause :."},
    {"Fin.", "Fin."},
    {"Fin ", "Fin "},
    {"Fin!", "Fin!"},
    {"Fin,", "Fin,"},
    {"(Fin)", "(Fin)"},
    {"\"Fin\"", "\"Fin\""},
    {"Fin-", "Fin-"},
    {"Fin/", "Fin/."},
    {"Le texte dépasse la capacité du mémo", "Le texte dépasse la capacité du mémo."},
    {"Accent é", "Accent é."},
    {"Two lines\r\n", "Two lines\r\n"},
};

// '/' is 0x2F, one above '.', so "Fin/" gains a stop and "Fin-" (0x2D) does not. In UTF-8 "é" ends
// in 0xA9, which a comparison of signed bytes would put below '.'.
TEST(ReportText, AppendsFullStopAfterCharactersAboveIt) {
  for (const Case& c : kCases) {
    EXPECT_EQ(text::ReportText(c.message), c.shown) << "message: " << c.message;
  }
}

}  // namespace
