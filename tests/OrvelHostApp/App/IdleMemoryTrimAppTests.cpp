#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>

#include "OrvelHost/App/IdleMemoryTrim.h"

namespace orvel::testing {
namespace {

// Runs jobs where they are handed over and counts them.
struct CountingExecutor final : Executor {
    int jobs = 0;
    void run(Work job, Work continuation) override {
        ++jobs;
        job();
        if (continuation) continuation();
    }
    void post(Work work) override { work(); }
};

// Turns the event loop for `ms` milliseconds, or until `done`.
void spin(int ms, const std::function<bool()>& done = [] { return false; }) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct IdleMemoryTrimTest : ::testing::Test {
    std::shared_ptr<CountingExecutor> executor = std::make_shared<CountingExecutor>();
    std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(IdleMemoryTrimTest, OneTrimFollowsEachStretchOfUseAndAKeyStartsTheNext) {
    IdleMemoryTrim trim(executor, stopping, 20);
    qApp->installEventFilter(&trim);
    // Three sections shown one after another: one trim, once they are over.
    trim.used();
    trim.used();
    trim.used();
    EXPECT_EQ(executor->jobs, 0) << "nothing is trimmed while the window is in use";
    spin(5'000, [&] { return executor->jobs > 0; });
    spin(200);
    EXPECT_EQ(executor->jobs, 1);
    EXPECT_EQ(trim.trims(), 1);

    // Left alone, nothing more; a key pressed in the window is use again.
    spin(200);
    EXPECT_EQ(executor->jobs, 1);
    QWidget window;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&window, &key);
    spin(5'000, [&] { return executor->jobs > 1; });
    EXPECT_EQ(executor->jobs, 2);
}

// What is kept only to answer quickly is let go in each trim's own job,
// before the trim, so that its memory is handed back with the rest.
TEST_F(IdleMemoryTrimTest, WhatIsKeptToAnswerQuicklyIsLetGoInEachTrim) {
    IdleMemoryTrim trim(executor, stopping, 20);
    std::vector<int> letGo;  // the job each ran in
    trim.alsoLetGo([&] { letGo.push_back(executor->jobs); });
    trim.alsoLetGo([&] { letGo.push_back(executor->jobs); });
    trim.used();
    EXPECT_TRUE(letGo.empty());
    spin(5'000, [&] { return executor->jobs > 0; });
    EXPECT_EQ(letGo, (std::vector<int>{1, 1}));
    trim.used();
    spin(5'000, [&] { return executor->jobs > 1; });
    EXPECT_EQ(letGo, (std::vector<int>{1, 1, 2, 2}));
}

TEST_F(IdleMemoryTrimTest, NothingIsTrimmedOnceTheAppIsStopping) {
    IdleMemoryTrim trim(executor, stopping, 20);
    trim.used();
    *stopping = true;
    spin(300);
    EXPECT_EQ(executor->jobs, 0);
}

}  // namespace
}  // namespace orvel::testing
