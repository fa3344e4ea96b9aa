// Job registries: one job per key, cancellation, busy texts, and a key that is
// always freed when its job ends.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "jobs/job.hpp"

using namespace telka_desktop_lib;
using namespace telka_desktop_lib::store::job;

namespace {

struct RegCase {
    const char* name;
    std::function<Result<CancelFlag>(int64_t)> begin;
    JobRegistry* reg;
    const char* busy;
};

}  // namespace

class Registries : public testing::Test {
protected:
    ParseJobs parse;
    GenJobs gen;
    KbJobs kb;
    std::vector<RegCase> cases() {
        return {
            {"parse", [this](int64_t k) { return parse.begin(k); }, &parse, "该文件正在解析中，请等待完成或点「取消」"},
            {"gen", [this](int64_t k) { return gen.begin(k); }, &gen, "该标书正在生成中，请等待完成或点「停止生成」"},
            {"kb", [this](int64_t k) { return kb.begin(k); }, &kb, "知识库正在重建索引，请等待完成或点「停止」"},
        };
    }
};

TEST_F(Registries, SecondBeginIsBusyUntilFinish) {
    for (auto& c : cases()) {
        auto first = c.begin(7);
        ASSERT_TRUE(first.ok()) << c.name;
        EXPECT_FALSE((*first)->load());
        auto second = c.begin(7);
        ASSERT_FALSE(second.ok());
        EXPECT_EQ(second.error(), c.busy) << c.name;
        EXPECT_TRUE(c.begin(8).ok()) << "other keys run side by side";
        c.reg->finish(7);
        auto third = c.begin(7);
        ASSERT_TRUE(third.ok());
        EXPECT_NE(third->get(), first->get());
        EXPECT_FALSE((*third)->load());
    }
}

TEST_F(Registries, CancelKeepsTheKeyUntilTheJobFinishes) {
    for (auto& c : cases()) {
        EXPECT_FALSE(c.reg->cancel(0)) << "not registered";
        auto flag = c.begin(0);
        ASSERT_TRUE(flag.ok());
        JobHandle<StepProgress> h{*flag, nullptr};
        EXPECT_TRUE(check_cancelled(h).ok());
        EXPECT_TRUE(c.reg->cancel(0));
        EXPECT_EQ(check_cancelled(h).error(), kCancelledMarker);
        EXPECT_TRUE(c.reg->is_running(0));
        EXPECT_EQ(c.begin(0).error(), c.busy) << c.name;
        c.reg->finish(0);
        EXPECT_FALSE(c.reg->is_running(0));
        c.reg->finish(0);  // finishing an absent key does nothing
        EXPECT_TRUE(c.begin(0).ok());
    }
}

TEST_F(Registries, PoisonedRegistryRefusesWithItsTexts) {
    parse.poison_for_test();
    gen.poison_for_test();
    auto p = parse.begin(1);
    EXPECT_EQ(p.error(), "作业表加锁失败: poisoned lock: another task failed inside");
    EXPECT_EQ(gen.begin(1).error(), "该标书正在生成中，请等待完成或点「停止生成」");
    EXPECT_FALSE(parse.is_running(1));
    EXPECT_FALSE(parse.cancel(1));
}

TEST_F(Registries, AJobThatThrowsStillFreesItsKey) {
    auto run_job = [this](int64_t key, bool fail) {
        auto flag = gen.begin(key);
        if (!flag.ok()) return std::string(flag.error());
        JobGuard guard(gen, key);
        if (fail) throw std::runtime_error("unexpected");
        return std::string("done");
    };
    std::string seen;
    std::thread worker([&] {
        try {
            run_job(5, true);
        } catch (const std::exception& e) {
            seen = e.what();
        }
    });
    worker.join();
    EXPECT_EQ(seen, "unexpected");
    EXPECT_FALSE(gen.is_running(5));
    EXPECT_EQ(run_job(5, false), "done");
    EXPECT_FALSE(gen.is_running(5));
}

TEST(CancelMarker, OnlyTheWholeTextCounts) {
    EXPECT_TRUE(is_cancelled_error("__VORLA_JOB_CANCELLED__"));
    EXPECT_EQ(std::string(kCancelledMarker).size(), 23u);
    for (auto t : {"__VORLA_JOB_CANCELLED__ ", " __VORLA_JOB_CANCELLED__", "失败: __VORLA_JOB_CANCELLED__", ""})
        EXPECT_FALSE(is_cancelled_error(t)) << t;
}

TEST(Progress, EventsReachTheSinkOrAreDropped) {
    std::vector<StepProgress> got;
    JobHandle<StepProgress> with{std::make_shared<std::atomic<bool>>(false),
                                 std::make_shared<std::function<void(StepProgress)>>(
                                     [&](StepProgress e) { got.push_back(std::move(e)); })};
    emit_progress(with, StepProgress::make("extract", 1, 3, "第 1 页", 10));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].phase, "extract");
    EXPECT_EQ(got[0].total, 3u);
    JobHandle<StepProgress> without{std::make_shared<std::atomic<bool>>(false), nullptr};
    emit_progress(without, StepProgress::make("x", 0, 0, "", 0));  // no sink: nothing happens

    auto g = GenProgress::make("outline", 2, 5, "施工方案", "正在撰写", 12);
    EXPECT_EQ(g.delta, "");
    EXPECT_EQ(g.chars, 0u);
    auto k = KbDocProgress::make("embed", "bge-m3", "向量化", 40);
    EXPECT_EQ(k.docIndex, 0u);
    EXPECT_EQ(k.docName, "");
    EXPECT_EQ(k.model, "bge-m3");
}
