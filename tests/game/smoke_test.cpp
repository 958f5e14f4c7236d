/*
 * Checks that a form built on the fake media is in the menu state before FormCreate has run.
 */
#include <gtest/gtest.h>

#include "FakeMedia.h"
#include "MainUnit.h"

TEST(Skeleton, FormStartsInMenu) {
  kloss::test::FakeMedia media;
  kloss::TForm1 form(media);
  EXPECT_EQ(form.GameState, kloss::gsMenu);
}
