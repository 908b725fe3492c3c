// The image group without a display: pixels in and out, decoding through
// gdk-pixbuf, the sizes it refuses, and images as resources a page releases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/builtin/resource_commands.h"
#include "shell/gtk/builtin/image_commands.h"
#include "support/shell_calls.h"
#include "support/temporary_folder.h"
#include "util/base64.h"

namespace kovel::shell::builtin {
namespace {

using nlohmann::json;

// 2×2: opaque red, half-transparent orange, clear blue, opaque white.
constexpr std::string_view quad_rgba = "/wAA/8hkMoAAAP8A/////w==";
// The same four pixels as a PNG. The decoding tests expect quad_rgba back byte for byte, so the
// two constants have to change together.
constexpr std::string_view quad_png =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAG0lEQVR4nGP4z8Dw/0SKUQMDA8N/hv////8HAEThCNiq85esAAAAAElFTkSuQmCC";
// 3×1 without alpha, so gdk-pixbuf pads its row: 10 20 30, 40 50 60, 70 80 90.
constexpr std::string_view strip_png =
    "iVBORw0KGgoAAAANSUhEUgAAAAMAAAABCAIAAACUgoPjAAAAEklEQVR4nGPgEpHTMLJxC4gCAAZ8AcPffKPgAAAAAElFTkSuQmCC";
// Decoding always hands out four channels, so the strip's 3 pixels come back as 3×4 = 12 bytes,
// with an alpha filled in and no row padding left.
constexpr std::string_view strip_rgba = "ChQe/ygyPP9GUFr/";

// googletest builds a fresh fixture for each test, so each one starts with its own resource table;
// the checks that count held resources rely on that.
class ImageCommandsTest : public ::testing::Test {
 protected:
  // Failures come back as a value too, an object with the one key `error`, so successes and
  // refusals are compared in the same way.
  json call(const std::string& command, json args) { return shell_.call(command, std::move(args)); }

  // The pixels and size of a new image, or the error of making it.
  json read_back(const std::string& command, json args) {
    // A made image answers with a bare number, its rid. A refusal is an object and is passed on
    // untouched, so a failed comparison prints the message instead of a follow-up error about a
    // bad rid.
    const json rid = call(command, std::move(args));
    if (!rid.is_number()) return rid;
    return {{"rgba", call("image:rgba", {{"rid", rid}})}, {"size", call("image:size", {{"rid", rid}})}};
  }

  // Counts resources of every kind, not images alone. The guard is a temporary, so the lock is let
  // go before the next command needs the table.
  std::size_t held() { return (*shell_.resources()->lock(""))->size(); }

  // The resource group is registered next to the image group because images are released through
  // `resource:close`.
  testing::ShellCalls shell_{image_builtin_commands(), resource_builtin_commands()};
};

TEST_F(ImageCommandsTest, PixelsComeBackAsTheyWentIn) {
  EXPECT_EQ(read_back("image:from_rgba", {{"rgba", quad_rgba}, {"width", 2}, {"height", 2}}),
            json({{"rgba", quad_rgba}, {"size", {{"width", 2}, {"height", 2}}}}));
  // The same 16 bytes pass as 4×1, since 4×1×4 equals 2×2×4: the shape comes from the arguments
  // alone and has to be stored with the pixels.
  EXPECT_EQ(read_back("image:from_rgba", {{"rgba", quad_rgba}, {"width", 4}, {"height", 1}}),
            json({{"rgba", quad_rgba}, {"size", {{"width", 4}, {"height", 1}}}}));
}

TEST_F(ImageCommandsTest, EncodedImagesDecodeToStraightRgbaRowsTopToBottom) {
  EXPECT_EQ(read_back("image:from_bytes", {{"bytes", quad_png}}),
            json({{"rgba", quad_rgba}, {"size", {{"width", 2}, {"height", 2}}}}));
  // Takes the path for images without an alpha channel, where bytes cannot be copied straight
  // across.
  EXPECT_EQ(read_back("image:from_bytes", {{"bytes", strip_png}}),
            json({{"rgba", strip_rgba}, {"size", {{"width", 3}, {"height", 1}}}}));

  const testing::TemporaryFolder folder("kovel-image-");
  const auto file = folder / "quad.png";
  const auto png = base64::decode(quad_png).value();
  // The stream is a temporary that closes at the end of this statement, so the whole file is on
  // disk before `image:from_path` opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
  EXPECT_EQ(read_back("image:from_path", {{"path", file.string()}}),
            json({{"rgba", quad_rgba}, {"size", {{"width", 2}, {"height", 2}}}}));
}

// Each refusal is compared word for word, since the text is what a page gets to see.
TEST_F(ImageCommandsTest, BadPixelsSizesAndBytesAreRefused) {
  struct Case {
    std::string command;
    json args;
    std::string error;
  };
  // The expected size is width×height×4. For 65536×65536 that is 17179869184, more than 32 bits
  // hold, so the product needs a wider type. For 4294967295 squared times 4 even 64 bits overflow,
  // and the message spells out the factors instead. A zero side is reported before the byte count:
  // 16 bytes for 0×4 is "no pixels", not a mismatch.
  const Case cases[] = {
      {"image:from_rgba",
       {{"rgba", ""}, {"width", 0}, {"height", 0}},
       "image:from_rgba: an image of 0×0 pixels has no pixels"},
      {"image:from_rgba",
       {{"rgba", quad_rgba}, {"width", 0}, {"height", 4}},
       "image:from_rgba: an image of 0×4 pixels has no pixels"},
      {"image:from_rgba",
       {{"rgba", "AAAAAAAAAAAAAAAA"}, {"width", 2}, {"height", 2}},
       "image:from_rgba: 12 bytes of pixels given, 16 expected"},
      {"image:from_rgba",
       {{"rgba", quad_rgba}, {"width", 65536}, {"height", 65536}},
       "image:from_rgba: 16 bytes of pixels given, 17179869184 expected"},
      {"image:from_rgba",
       {{"rgba", "AAAAAA=="}, {"width", 4294967295u}, {"height", 4294967295u}},
       "image:from_rgba: 4 bytes of pixels given, 4294967295×4294967295×4 expected"},
      {"image:from_rgba",
       {{"rgba", "not base64"}, {"width", 1}, {"height", 1}},
       "image:from_rgba: `rgba` is not base64 text"},
      {"image:from_rgba",
       {{"rgba", {255, 0, 0, 255}}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `image:from_rgba`: expected a string, found an array"},
      {"image:from_rgba",
       {{"rgba", "AAAAAA=="}, {"width", 1.5}, {"height", 1}},
       "invalid args `width` for command `image:from_rgba`: expected an integer from 0 to 4294967295, found a "
       "fraction"},
      {"image:from_bytes", {{"bytes", ""}}, "image:from_bytes: no bytes given"},
      {"image:from_bytes", {{"bytes", "*"}}, "image:from_bytes: `bytes` is not base64 text"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.command, c.args), json({{"error", c.error}})) << c.command << c.args;

  // Only the start is compared here, because the rest of the message is the decoder's own wording.
  const json garbage = call("image:from_bytes", {{"bytes", base64::encode(std::string_view("no image at all"))}});
  EXPECT_TRUE(garbage.value("error", "").starts_with("image:from_bytes: cannot read the image: ")) << garbage;
  // 40 characters are a whole number of base64 groups and give 30 bytes, so the text decodes well
  // and the failure comes from the PNG, which breaks off inside its header chunk.
  const json truncated = call("image:from_bytes", {{"bytes", quad_png.substr(0, 40)}});
  EXPECT_TRUE(truncated.value("error", "").starts_with("image:from_bytes: cannot read the image: ")) << truncated;
  EXPECT_EQ(held(), 0u) << "nothing refused is held";
}

TEST_F(ImageCommandsTest, PathsThatCannotNameAFileAreRefused) {
  // The explicit length of 10 keeps the NUL inside the string; without it the text would end after
  // "a.png". A C function given such a path would stop there as well and open a different file
  // than the one named.
  EXPECT_EQ(call("image:from_path", {{"path", std::string("a.png\0.jpg", 10)}}),
            json({{"error", "image:from_path: `path` holds a NUL character"}}));
  // The byte 0xFF occurs nowhere in valid UTF-8.
  EXPECT_EQ(call("image:from_path", {{"path", "\xff.png"}}),
            json({{"error", "image:from_path: `path` is not valid UTF-8"}}));
  const json missing = call("image:from_path", {{"path", "/nonexistent/kovel.png"}});
  EXPECT_TRUE(missing.value("error", "").starts_with("image:from_path: cannot read the image: ")) << missing;
  // The path has to appear in the message, so that a page can tell which file failed.
  EXPECT_NE(missing.value("error", "").find("/nonexistent/kovel.png"), std::string::npos) << missing;
}

TEST_F(ImageCommandsTest, ReleasedUnknownAndForeignIdsAreRefused) {
  // One pixel is enough here, as only the life of the id matters.
  const json rid = call("image:from_rgba", {{"rgba", "AAAAAA=="}, {"width", 1}, {"height", 1}});
  ASSERT_TRUE(rid.is_number()) << rid;
  EXPECT_EQ(call("resource:close", {{"rid", rid}}), nullptr);
  for (const char* command : {"image:rgba", "image:size"}) {
    EXPECT_EQ(call(command, {{"rid", rid}}),
              json({{"error", fmt::format("{}: no resource with id {}", command, rid.dump())}}));
    // A rid of the wrong JSON type is refused while the arguments are read, with other wording
    // than a number that names nothing.
    EXPECT_EQ(call(command, {{"rid", "1"}}),
              json({{"error", fmt::format("invalid args `rid` for command `{}`: expected an integer from 0 to "
                                          "4294967295, found a string",
                                          command)}}));
  }
  // A resource that exists but is no image. Looking up the id succeeds, so the refusal has to come
  // from a check of its type.
  struct Other : Resource {};
  const auto other = (*shell_.resources()->lock(""))->add(std::make_shared<Other>());
  EXPECT_EQ(call("image:size", {{"rid", other}}),
            json({{"error", fmt::format("image:size: resource {} is of another kind", other)}}));
}

TEST_F(ImageCommandsTest, TenThousandImagesMadeAndReleasedLeaveNothingHeld) {
  const std::string pixel = base64::encode(std::string_view("\x10\x20\x30\x40", 4));
  // The ids are kept so that all images are alive at once; releasing each one right away would not
  // show that 10,000 can be held side by side.
  std::vector<json> rids;
  for (int i = 0; i < 10000; ++i)
    rids.push_back(call("image:from_rgba", {{"rgba", pixel}, {"width", 1}, {"height", 1}}));
  EXPECT_EQ(held(), 10000u);
  // ASSERT stops at the first failed release instead of printing thousands of lines.
  for (const json& rid : rids) ASSERT_EQ(call("resource:close", {{"rid", rid}}), nullptr) << rid;
  EXPECT_EQ(held(), 0u);
}

}  // namespace
}  // namespace kovel::shell::builtin
