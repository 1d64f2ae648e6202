// Pins how the video player advances on real time, ends, and is skipped.
#include "engine/video/video_player.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine::video {
namespace {

// Drives a player with hand-fed time steps, so results depend on the summed seconds and not on a
// real clock. The fixture builds a splash player and counts its finished callbacks; its tests call
// play, feed steps, and check frame, state and count. The splash shows 90 frames at 30 a second,
// so two of these steps make one video frame.
constexpr double k_frame_step = 1.0 / 60.0;

class SplashPlayer : public ::testing::Test {
protected:
    SplashPlayer() : player(VideoClip::splash()) {
        player.set_on_finished([this] { ++finished_calls; });
    }
    void run(int frames, double dt = k_frame_step) {
        for (int i = 0; i < frames; ++i) player.update(dt);
    }
    VideoPlayer player;
    int finished_calls = 0;
};

TEST_F(SplashPlayer, AdvancesThirtyFramesASecondAndEndsOnce) {
    player.play();
    EXPECT_TRUE(player.is_playing());
    run(60);
    EXPECT_EQ(player.frame(), 30);
    // 179 / 60 s at 30 frames a second is 89.5, which rounds down to 89; one more step reaches 3 s
    // and ends the clip.
    run(119);  // 179 game frames: the last video frame is on show
    EXPECT_EQ(player.frame(), 89);
    EXPECT_TRUE(player.is_playing());
    run(1);
    EXPECT_FALSE(player.is_playing());
    EXPECT_TRUE(player.finished());
    EXPECT_EQ(player.frame(), 89);
    run(30);
    EXPECT_EQ(finished_calls, 1);
}

TEST_F(SplashPlayer, AHitchAdvancesByWallTimeAndBadStepsAreIgnored) {
    player.play();
    player.update(1.0 / 3.0);
    EXPECT_EQ(player.frame(), 10);
    // NaN is included because adding it to a running time would spoil the later sums too.
    for (double bad : {-1.0, 0.0, std::nan("")}) player.update(bad);
    EXPECT_EQ(player.frame(), 10);
}

TEST_F(SplashPlayer, SkipEndsAtOnceAndPlayStartsOver) {
    player.play();
    run(12);
    player.skip();
    EXPECT_FALSE(player.is_playing());
    EXPECT_TRUE(player.finished());
    EXPECT_EQ(player.frame(), 89);
    EXPECT_EQ(finished_calls, 1);
    player.skip();  // nothing left to skip
    EXPECT_EQ(finished_calls, 1);

    player.play();
    EXPECT_EQ(player.frame(), 0);
    EXPECT_FALSE(player.finished());
    EXPECT_TRUE(player.is_playing());
}

TEST_F(SplashPlayer, PauseHoldsAndStopRewindsWithoutEnding) {
    player.play();
    run(20);
    player.pause();
    run(20);
    EXPECT_EQ(player.frame(), 10);
    EXPECT_FALSE(player.is_playing());
    player.play();  // resumes rather than restarting
    // Two steps add 1/30 s, one frame on from the held 10; the 20 paused steps must not count.
    run(2);
    EXPECT_EQ(player.frame(), 11);

    player.stop();
    EXPECT_EQ(player.frame(), 0);
    EXPECT_FALSE(player.is_playing());
    EXPECT_FALSE(player.finished());
    EXPECT_EQ(finished_calls, 0);
}

TEST(VideoPlayer, ABrokenClipFinishesAtOnceInsteadOfHanging) {
    for (VideoClip clip : {VideoClip{"empty", 0, 30.0}, VideoClip{"no-rate", 90, 0.0}}) {
        VideoPlayer player(clip);
        bool ended = false;
        // Set before play, because no update follows: play itself has to report the end.
        player.set_on_finished([&] { ended = true; });
        player.play();
        EXPECT_TRUE(ended) << clip.name;
        EXPECT_FALSE(player.is_playing()) << clip.name;
    }
}

}  // namespace
}  // namespace engine::video
