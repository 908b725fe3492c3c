/*
 * Pins the values compiled into this edition and the grammar of its version numbers. The name and
 * version are reached by two roads, package_info and generated_context, so a change to either
 * setting has to be made in both expectations.
 */
#include <gtest/gtest.h>

#include "config/app_context.h"
#include "config/package_info.h"

namespace kovel::config {
namespace {

TEST(PackageInfo, DescribesTheMediaEdition) {
  const auto info = package_info();
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->name, "Kovel-media-video");
  EXPECT_EQ(info->authors, "Kovel");
  EXPECT_EQ(info->description, "Kovel desktop standalone — media-video");
  EXPECT_EQ(info->package_identifier, "kovel_media_video");
  EXPECT_EQ(info->version.major, 1u);
  EXPECT_EQ(info->version.minor, 0u);
  EXPECT_EQ(info->version.patch, 1u);
  EXPECT_TRUE(info->version.pre_release.empty());
  EXPECT_TRUE(info->version.build.empty());
}

TEST(SemanticVersion, ReadsCorePreReleaseAndBuild) {
  const auto full = parse_semantic_version("2.10.3-rc.1+build-7");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->major, 2u);
  EXPECT_EQ(full->minor, 10u);
  EXPECT_EQ(full->patch, 3u);
  EXPECT_EQ(full->pre_release, "rc.1");
  EXPECT_EQ(full->build, "build-7");
  // Each text breaks one rule: 01 has a leading zero, a..b an empty identifier between its dots,
  // and 1.0.1- and 1.0.1+ nothing after the sign. The twenty nines exceed 64 bits, so that number
  // must be refused, not wrapped.
  for (std::string_view bad : {"", "1", "1.0", "1.0.", "01.0.1", "1.0.1-", "1.0.1+", "1.0.1-a..b", "1.0.x", "1.0.1.2",
                               "-1.0.1", "1.0.99999999999999999999", " 1.0.1"})
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
}

TEST(ApplicationContext, IsBuiltFromTheCompiledInSettings) {
  const auto context = generated_context();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->configuration.product_name, "Kovel-media-video");
  EXPECT_EQ(context->configuration.version, "1.0.1");
  EXPECT_EQ(context->configuration.identifier, "ir.kovel.desktop.media-video");
  EXPECT_TRUE(context->configuration.global_page_api);
  EXPECT_FALSE(context->configuration.content_security_policy);
  EXPECT_FALSE(context->configuration.asset_protocol);
  // Exact counts: adding or removing an embedded asset or an allowed entry means changing these
  // numbers too.
  EXPECT_EQ(context->assets.listing().size(), 4u);
  EXPECT_EQ(context->access.allowed.size(), 148u);
}

}  // namespace
}  // namespace kovel::config
