// Accelerators as pages write them, read into GTK keys and modifiers; no
// display needed.
#include <gtest/gtest.h>

#include "shell/gtk/builtin/menu_accelerator.h"

namespace kovel::shell::builtin {
namespace {

TEST(MenuAccelerator, ReadsModifiersAndKeysInAnyCase) {
  struct Case {
    std::string_view text;
    guint key;
    // An int, because combining GDK's mask constants with | gives an int in C++; the comparison
    // below converts it back.
    int modifiers;
  };
  // CmdOrCtrl reads as Control, Option as Alt (MOD1), and Super and Meta both as SUPER. A letter
  // gives its lower-case key even beside Shift, which stays in the mask. In "Ctrl++" the first
  // plus separates and the second is the key.
  const Case cases[] = {
      {"CmdOrCtrl+Shift+K", GDK_KEY_k, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
      {"commandorcontrol+q", GDK_KEY_q, GDK_CONTROL_MASK},
      {"Ctrl+Alt+Delete", GDK_KEY_Delete, GDK_CONTROL_MASK | GDK_MOD1_MASK},
      {"Option+Esc", GDK_KEY_Escape, GDK_MOD1_MASK},
      {"Super+Enter", GDK_KEY_Return, GDK_SUPER_MASK},
      {"Meta+Space", GDK_KEY_space, GDK_SUPER_MASK},
      {"Shift+PageDown", GDK_KEY_Page_Down, GDK_SHIFT_MASK},
      {"Control+Plus", GDK_KEY_plus, GDK_CONTROL_MASK},
      {"Ctrl++", GDK_KEY_plus, GDK_CONTROL_MASK},
      {"ctrl+,", GDK_KEY_comma, GDK_CONTROL_MASK},
      {"Alt+F4", GDK_KEY_F4, GDK_MOD1_MASK},
      {"f12", GDK_KEY_F12, 0},
      {"Tab", GDK_KEY_Tab, 0},
      {"7", GDK_KEY_7, 0},
  };
  for (const Case& c : cases) {
    const auto read = read_accelerator(c.text);
    // ASSERT, since the lines below dereference the result.
    ASSERT_TRUE(read) << c.text << ": " << read.error();
    EXPECT_EQ(read->key, c.key) << c.text;
    EXPECT_EQ(read->modifiers, GdkModifierType(c.modifiers)) << c.text;
  }
}

TEST(MenuAccelerator, RefusesTextThatNamesNoKeyOrAnUnknownModifier) {
  struct Case {
    std::string_view text;
    std::string_view reason;
  };
  // The last part has to be the key, so "K+Ctrl" is refused for ending in a modifier, not for its
  // order. "Ctrl++K" leaves an empty part between the two plus signs, which is read as a modifier
  // without a name. The offending part is quoted as the page wrote it.
  const Case cases[] = {
      {"", "\"\" is not a keyboard accelerator: it names no key"},
      {"Ctrl+Shift", "\"Ctrl+Shift\" is not a keyboard accelerator: it names no key after its modifiers"},
      {"Hyper+K", "\"Hyper+K\" is not a keyboard accelerator: \"Hyper\" is not a modifier"},
      {"K+Ctrl", "\"K+Ctrl\" is not a keyboard accelerator: it names no key after its modifiers"},
      {"Ctrl+NoSuchKey", "\"Ctrl+NoSuchKey\" is not a keyboard accelerator: \"NoSuchKey\" is not a key"},
      {"Ctrl+Shift+é", "\"Ctrl+Shift+é\" is not a keyboard accelerator: \"é\" is not a key"},
      {"Ctrl++K", "\"Ctrl++K\" is not a keyboard accelerator: \"\" is not a modifier"},
  };
  for (const Case& c : cases) {
    const auto read = read_accelerator(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.reason);
  }
}

}  // namespace
}  // namespace kovel::shell::builtin
