/*
 * Checks how RunnerText puts a manifest into the runner program and what it refuses, first with
 * small templates written here, then with the one the build embeds.
 */
#include "host/runner/runner_file.h"

#include <gtest/gtest.h>

#include "host/base/host_error.h"

namespace {

// A stand-in for the runner program: the manifest between the lines of a nowdoc.
constexpr char kTemplate[] =
    "<?php\n$manifest = json_decode(<<<'ZELMANIFEST'\n@@ZEL_MANIFEST_JSON@@\nZELMANIFEST\n, "
    "true);\n";

TEST(RunnerFileTest, PutsTheManifestInPlaceOfItsLine) {
  EXPECT_EQ(RunnerText(kTemplate, R"({"format":1})"),
            "<?php\n$manifest = json_decode(<<<'ZELMANIFEST'\n{\"format\":1}\nZELMANIFEST\n, "
            "true);\n");
  // The CR LF around the placeholder stays as it is.
  EXPECT_EQ(RunnerText("a\r\n@@ZEL_MANIFEST_JSON@@\r\nb", "{}"), "a\r\n{}\r\nb");
}

TEST(RunnerFileTest, RefusesATemplateWithoutOnePlaceOrAManifestOfManyLines) {
  EXPECT_THROW(RunnerText("<?php\n", "{}"), CZelHostError);
  // The placeholder must fill its line: text before it on the same line is refused.
  EXPECT_THROW(RunnerText("x @@ZEL_MANIFEST_JSON@@\n", "{}"), CZelHostError);
  EXPECT_THROW(RunnerText("@@ZEL_MANIFEST_JSON@@\n@@ZEL_MANIFEST_JSON@@\n", "{}"), CZelHostError);
  EXPECT_THROW(RunnerText(kTemplate, "{\n}"), CZelHostError);
}

TEST(RunnerFileTest, TheBuildEmbedsTheRunnerProgram) {
  std::string_view runner = RunnerTemplate();
  ASSERT_TRUE(runner.starts_with("<?php")) << runner.substr(0, 40);
  // Does not throw only if the embedded program holds the placeholder line exactly once.
  EXPECT_NO_THROW(RunnerText(runner, "{}"));
}

}  // namespace
