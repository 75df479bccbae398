/*
 * Checks form::Parse, which reads a text description of nested objects into a tree of
 * form::Object, from both sides. Two tests parse good text and compare the tree's names, values,
 * line numbers and nesting. A parameterized test feeds broken text and compares the whole message
 * of the FormError thrown, so rewording an error or changing the line it reports means changing
 * the table here too.
 */
#include "form/FormText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using form::FormError;
using form::Object;
using form::Parse;
using form::Value;

TEST(FormText, ReadsNestedObjectsWithEveryKindOfValue) {
  const Object root = Parse(R"(object Form1: TForm1
  // a comment line
  Left = 312
  Font.Height = -11
  Caption = 'It''s // not a comment'   // but this is
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu, biMinimize]
  Font.Style = []
  object GroupBox1: TGroupBox
    Top = +0
    object Edit1: TEdit
    end
  end
  object Dialog1: TOpenDialog
  end
end
)",
                            "Unit1.form");
  EXPECT_EQ(root.name, "Form1");
  EXPECT_EQ(root.className, "TForm1");
  EXPECT_EQ(root.line, 1);
  // ASSERT rather than EXPECT: it leaves the test on a wrong count, before the indexing below
  // could run past the end.
  ASSERT_EQ(root.properties.size(), 6u);

  EXPECT_EQ(root.properties[0].name, "Left");
  EXPECT_EQ(root.properties[0].value.kind, Value::Kind::Integer);
  EXPECT_EQ(root.properties[0].value.integer, 312);
  EXPECT_EQ(root.properties[0].line, 3);

  EXPECT_EQ(root.properties[1].name, "Font.Height");
  EXPECT_EQ(root.properties[1].value.integer, -11);

  EXPECT_EQ(root.properties[2].value.kind, Value::Kind::String);
  // The doubled quote stands for one quote, and "//" inside the quotes belongs to the string,
  // while the "//" after the closing quote starts a comment.
  EXPECT_EQ(root.properties[2].value.text, "It's // not a comment");

  EXPECT_EQ(root.properties[3].value.kind, Value::Kind::Identifier);
  EXPECT_EQ(root.properties[3].value.text, "bsSingle");

  EXPECT_EQ(root.properties[4].value.kind, Value::Kind::Set);
  EXPECT_EQ(root.properties[4].value.items,
            (std::vector<std::string>{"biSystemMenu", "biMinimize"}));
  // Empty brackets still make a Set, one without items.
  EXPECT_EQ(root.properties[5].value.kind, Value::Kind::Set);
  EXPECT_TRUE(root.properties[5].value.items.empty());

  ASSERT_EQ(root.children.size(), 2u);
  const Object& group = root.children[0];
  EXPECT_EQ(group.className, "TGroupBox");
  EXPECT_EQ(group.line, 9);
  EXPECT_EQ(group.properties[0].value.integer, 0);
  ASSERT_EQ(group.children.size(), 1u);
  EXPECT_EQ(group.children[0].name, "Edit1");
  EXPECT_TRUE(group.children[0].properties.empty());
  EXPECT_EQ(root.children[1].className, "TOpenDialog");
}

// Spaces inside the quotes must survive, and neither the CR before each LF nor the missing break
// after the last "end" may cause an error or end up in a value.
TEST(FormText, AcceptsTextWithoutFinalLineBreakAndWithCrLf) {
  const Object root = Parse("object A: TForm1\r\n  Caption = ' x '\r\nend", "f");
  ASSERT_EQ(root.properties.size(), 1u);
  EXPECT_EQ(root.properties[0].value.text, " x ");
}

struct BrokenCase {
  const char* text;
  // The full text of the error: file name, line, then the reason.
  const char* message;
};

class BrokenDescription : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenDescription, FailsWithItsLine) {
  try {
    Parse(GetParam().text, "broken.form");
    // FAIL records the failure and returns from the test without throwing, so the handler below
    // does not see it.
    FAIL() << "no error for:\n" << GetParam().text;
  } catch (const FormError& error) {
    // STREQ compares the characters; EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    FormText, BrokenDescription,
    testing::Values(
        BrokenCase{"", "broken.form:0: the description is empty"},
        BrokenCase{"  // only a comment\n", "broken.form:1: the description is empty"},
        BrokenCase{"Left = 1\n", "broken.form:1: expected 'object Name: Class'"},
        BrokenCase{"object A: TForm1\n", "broken.form:1: object 'A' has no 'end'"},
        BrokenCase{"object A TForm1\nend\n", "broken.form:1: expected ':'"},
        BrokenCase{"object A: 1x\nend\n", "broken.form:1: expected a class name"},
        BrokenCase{"object A: TForm1 extra\nend\n",
                   "broken.form:1: unexpected ' extra' after the class name"},
        BrokenCase{"object A: TForm1\n  Caption = 'open\nend\n",
                   "broken.form:2: unterminated string"},
        BrokenCase{"object A: TForm1\n  Left 3\nend\n", "broken.form:2: expected '='"},
        BrokenCase{"object A: TForm1\n  Left =\nend\n", "broken.form:2: expected a value"},
        BrokenCase{"object A: TForm1\n  Left = 3 4\nend\n",
                   "broken.form:2: unexpected '4' after the value"},
        BrokenCase{"object A: TForm1\n  Left = 12px\nend\n", "broken.form:2: expected a number"},
        BrokenCase{"object A: TForm1\n  Left = -\nend\n", "broken.form:2: expected digits"},
        BrokenCase{"object A: TForm1\n  Left = 99999999999999999999\nend\n",
                   "broken.form:2: number out of range"},
        BrokenCase{"object A: TForm1\n  S = [a, ]\nend\n",
                   "broken.form:2: expected a name in the set"},
        BrokenCase{"object A: TForm1\n  S = [a b]\nend\n", "broken.form:2: expected ','"},
        BrokenCase{"object A: TForm1\n  S = [a\nend\n", "broken.form:2: expected ','"},
        BrokenCase{"object A: TForm1\n  Font. = 1\nend\n",
                   "broken.form:2: expected a property name after '.'"},
        BrokenCase{"object A: TForm1\n  Left = 1\n  Left = 2\nend\n",
                   "broken.form:3: property 'Left' is set twice"},
        BrokenCase{"object A: TForm1\n  object B: TEdit\n  end\n  object B: TEdit\n  end\nend\n",
                   "broken.form:4: a second object named 'B'"},
        BrokenCase{"object A: TForm1\n  object B: TEdit\n  end\n  Left = 1\nend\n",
                   "broken.form:4: properties must come before the inner objects"},
        BrokenCase{"object A: TForm1\nend\nend\n", "broken.form:3: text after the last 'end'"}));

}  // namespace
