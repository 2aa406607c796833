/*
 * Tests the Mascot animation widget and its MascotHello and MascotSplash variants inside the
 * UiTest window. Animations are loaded by path from assets/mascot, and each widget is a square of
 * the size passed in. Playback is observed through isFinished, currentFrame, the completed and
 * loopStarted signals, and the player's current asset. The timing checks wait a little past an
 * animation's duration before judging it.
 */
#include "widgets/mascot.h"
#include "ui_fixture.h"

// Every asset the app names must load with more than one frame and a positive duration. A missing
// file leaves the widget unloaded but still sized to the 100×100 square it was asked for.
TEST_F(UiTest, EveryNamedMascotAnimationLoads) {
    const char* names[] = {"mascot_hello_intro", "mascot_hello_loop",   "mascot_splash",
                           "mascot_empty",       "mascot_empty_orders", "mascot_empty_products",
                           "mascot_lost",        "mascot_offline",      "mascot_celebrate"};
    for (const char* name : names) {
        Mascot m(QStringLiteral("assets/mascot/%1.json").arg(QLatin1String(name)), 120);
        EXPECT_TRUE(m.isLoaded()) << name;
        EXPECT_GT(m.totalFrames(), 1) << name;
        EXPECT_GT(m.durationMs(), 0) << name;
    }
    Mascot missing(QStringLiteral("assets/mascot/none.json"), 100);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(missing.size(), QSize(100, 100));
}

TEST_F(UiTest, MascotPlayedOnceRestsOnItsLastFrame) {
    // With false as the third argument the animation plays once. After it finishes, a further 80
    // ms wait shows it stays on its last frame rather than wrapping, and completed has fired
    // exactly once.
    auto* once = new Mascot(QStringLiteral("assets/mascot/mascot_celebrate.json"), 190, false,
                            window_.get());
    int completions = 0;
    QObject::connect(once, &Mascot::completed, once, [&] { ++completions; });
    once->show();
    waitUntil([&] { return once->isFinished(); }, 10000);
    EXPECT_EQ(once->currentFrame(), once->totalFrames() - 1);
    QTest::qWait(80);
    EXPECT_EQ(once->currentFrame(), once->totalFrames() - 1);
    EXPECT_EQ(completions, 1);

    // With true it repeats: a full duration plus 200 ms later it has still not finished.
    auto* loop =
        new Mascot(QStringLiteral("assets/mascot/mascot_empty.json"), 150, true, window_.get());
    loop->show();
    QTest::qWait(loop->durationMs() + 200);
    EXPECT_FALSE(loop->isFinished()) << "a looping one never finishes";
}

TEST_F(UiTest, IntroLoopSwitchesToItsLoopExactlyOnce) {
    // MascotHello plays its intro first and then swaps to the repeating loop asset. Counting
    // loopStarted across one more loop duration proves the swap happens once.
    auto* hello = new MascotHello(132, window_.get());
    int switches = 0;
    QObject::connect(hello, &MascotIntroLoop::loopStarted, hello, [&] { ++switches; });
    hello->show();
    EXPECT_FALSE(hello->isLooping());
    EXPECT_EQ(hello->player()->asset(), QStringLiteral("assets/mascot/mascot_hello_intro.json"));
    // Shown again during the intro: it does not start over.
    hello->hide();
    hello->show();
    waitUntil([&] { return hello->isLooping(); }, 10000);
    EXPECT_EQ(hello->player()->asset(), QStringLiteral("assets/mascot/mascot_hello_loop.json"));
    EXPECT_TRUE(hello->player()->repeats());
    QTest::qWait(hello->player()->durationMs() + 100);
    EXPECT_EQ(switches, 1);

    // Built with no arguments, the splash is 170×170 and plays the splash asset.
    MascotSplash splash;
    EXPECT_EQ(splash.size(), QSize(170, 170));
    EXPECT_EQ(splash.player()->asset(), QStringLiteral("assets/mascot/mascot_splash.json"));
}
