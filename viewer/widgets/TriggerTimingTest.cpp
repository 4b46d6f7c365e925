#include "TriggerTimingTest.h"

#include "TriggerDialog.h"
#include "viewer/model/TriggerTimestamps.h"

#include <memory>

namespace {

struct TestTrigger
{
    quint64 timestamp;
    qint32 missed;
};

constexpr TestTrigger TestTriggers[] = {
    {100, 0},   {310, 1},    {340, 100}, {370, 15}, {1000, 45}, {3100, 78}, {5310, 46},
    {7320, 100}, {9330, 0}, {9331, 1},  {9332, 2}, {9333, 3},   {11000, 0},
};

constexpr qint64 TestSamplesPerTrigger = 1200;

}  // namespace

TriggerTimingTest::TriggerTimingTest() : QObject(nullptr) {}

TriggerTimingTest::~TriggerTimingTest()
{
    Close();
}

void TriggerTimingTest::Close()
{
    if (dialog)
        dialog->reject();
}

void TriggerTimingTest::FillTestList(TriggerTimestamps& list)
{
    list.Reserve(sizeof TestTriggers / sizeof TestTriggers[0]);
    for (const TestTrigger& trigger : TestTriggers)
        list.Append(trigger.timestamp, trigger.missed);
    list.SetSamplesPerTrigger(TestSamplesPerTrigger);
}

void TriggerTimingTest::Run()
{
    auto list = std::make_unique<TriggerTimestamps>();
    FillTestList(*list);
    auto view = std::make_unique<TriggerDialog>(list.get());
    dialog = view.get();
    // The object may be deleted while the dialog runs: touch it afterwards
    // only when it still exists.
    QPointer<TriggerTimingTest> self(this);
    view->exec();
    if (self) {
        dialog = nullptr;
        Q_EMIT Done();
    }
    view.reset();
    list.reset();
}
