#include "ZarTest.h"

#include "viewer/model/ShellActions.h"
#include "viewer/model/UserAction.h"

#include <QSharedPointer>

using ActionPtr = QSharedPointer<UserAction>;
Q_DECLARE_METATYPE(ActionPtr)

namespace {

ActionPtr Plain(qint32 source, qint32 type)
{
    return ActionPtr(new UserAction(source, type, UserActionThread::Worker));
}

ActionPtr Zoom(quint64 first, quint64 last)
{
    auto* zoom = new UserActionZoom(UserActionSource::WaveArea, UserActionType::VisibleRange);
    zoom->firstSample = first;
    zoom->lastSample = last;
    return ActionPtr(zoom);
}

ActionPtr MouseMove(int x, int y)
{
    auto* mouse = new UserActionMouse(UserActionSource::WaveArea, UserActionType::Mouse, UserActionThread::Worker);
    mouse->move = true;
    mouse->position = QPoint(x, y);
    return ActionPtr(mouse);
}

ActionPtr FindByName(const QString& text, bool forward)
{
    auto* find = new UserActionFind(UserActionSource::NameColumn, UserActionType::Find, UserActionThread::Worker);
    find->byName = true;
    find->forward = forward;
    find->text = text;
    return ActionPtr(find);
}

ActionPtr TimeUnit(const QString& unit)
{
    auto* action = new UserActionTimeUnit;
    action->apply = true;
    action->unit = unit;
    return ActionPtr(action);
}

ActionPtr Scroll(int position)
{
    auto* scroll = new UserActionScrollVertical(UserActionSource::WaveArea, UserActionType::ScrollVertical);
    scroll->position = position;
    return ActionPtr(scroll);
}

ActionPtr Radix(quint8 radix)
{
    auto* action = new UserActionWaveSetRadix(UserActionSource::WaveArea, UserActionType::SetRadix);
    action->radix = radix;
    return ActionPtr(action);
}

ActionPtr Load(const QString& path, bool requesterWaits = false)
{
    UserActionLoadFile* load = ShellActions::LoadFile(path);
    if (requesterWaits)
        load->loaded = [](bool) {};
    return ActionPtr(load);
}

}  // namespace

class UserActionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void equals_data()
    {
        QTest::addColumn<ActionPtr>("newer");
        QTest::addColumn<ActionPtr>("waiting");
        QTest::addColumn<bool>("equal");

        const qint32 wave = UserActionSource::WaveArea;
        QTest::newRow("same source and type") << Plain(wave, 128) << Plain(wave, 128) << true;
        QTest::newRow("other type") << Plain(wave, 128) << Plain(wave, 132) << false;
        QTest::newRow("other source") << Plain(wave, 128) << Plain(UserActionSource::NameColumn, 128) << false;
        QTest::newRow("plain against zoom: base test only") << Plain(wave, 133) << Zoom(1, 9) << true;
        QTest::newRow("zoom against plain: base test only") << Zoom(1, 9) << Plain(wave, 133) << true;
        QTest::newRow("zoom to one range") << Zoom(1, 9) << Zoom(1, 9) << true;
        QTest::newRow("zoom to another range") << Zoom(1, 9) << Zoom(1, 10) << false;
        QTest::newRow("mouse moves to one position") << MouseMove(4, 5) << MouseMove(4, 5) << true;
        QTest::newRow("mouse moves to two positions") << MouseMove(4, 5) << MouseMove(4, 6) << false;
        QTest::newRow("finds differ only in text") << FindByName("clk", true) << FindByName("rst", true) << true;
        QTest::newRow("finds differ in direction") << FindByName("clk", true) << FindByName("clk", false) << false;
        QTest::newRow("snap toggles are never repeats")
            << ActionPtr(ShellActions::SnapTransition()) << ActionPtr(ShellActions::SnapTransition()) << false;
        QTest::newRow("time units whatever the unit") << TimeUnit("ns") << TimeUnit("ps") << true;
        QTest::newRow("scroll to one position") << Scroll(40) << Scroll(40) << true;
        QTest::newRow("scroll to another position") << Scroll(40) << Scroll(41) << false;
        QTest::newRow("radix differs") << Radix(1) << Radix(2) << false;
        QTest::newRow("load of one path") << Load("/a.sdf") << Load("/a.sdf") << true;
        QTest::newRow("load of another path") << Load("/a.sdf") << Load("/b.sdf") << false;
        QTest::newRow("load whose requester waits") << Load("/a.sdf", true) << Load("/a.sdf") << false;
        QTest::newRow("load behind one whose requester waits") << Load("/a.sdf") << Load("/a.sdf", true) << false;
    }
    void equals()
    {
        QFETCH(ActionPtr, newer);
        QFETCH(ActionPtr, waiting);
        QFETCH(bool, equal);
        QCOMPARE(newer->Equals(*waiting), equal);
        // The queue keeps a new action exactly when it does not repeat the last.
        QCOMPARE(newer->KeepAfter(*waiting), !equal);
    }

    void fixedCodesAndDefaults()
    {
        const UserActionTimeStamps stamps;
        QCOMPARE(stamps.getSource(), 0x10000000);
        QCOMPARE(stamps.getType(), 176);
        QCOMPARE(stamps.getThreadType(), 1);
        QVERIFY(!stamps.getHandled());

        const UserActionTimeUnit unit;
        QCOMPARE(unit.getSource(), 0x60000000);
        QCOMPARE(unit.getType(), 192);
        QCOMPARE(unit.getThreadType(), 1);

        QCOMPARE(UserActionWaveSetRadix(0x60000000, 130).radix, quint8(2));
        QCOMPARE(UserActionScrollVertical(0x60000000, 81).step, 1);
        QCOMPARE(UserActionMarker(0x60000000, 134).getThreadType(), 1);
        QCOMPARE(UserActionMouse(0x60000000, 96, 1).button, 0);

        const UserAction blank;
        QCOMPARE(blank.getSource(), 0);
        QCOMPARE(blank.getType(), 0);
        QCOMPARE(blank.getThreadType(), 0);
    }

    void loadReportsOnceAndFailureWhenDropped()
    {
        QList<bool> reports;
        {
            UserActionLoadFile* load = ShellActions::LoadFile("/x.sdf");
            load->loaded = [&reports](bool success) { reports.append(success); };
            load->ReportLoaded(true);
            load->ReportLoaded(false);
            delete load;
        }
        QCOMPARE(reports, QList<bool>{true});

        reports.clear();
        UserActionLoadFile* dropped = ShellActions::LoadFile("/x.sdf");
        dropped->loaded = [&reports](bool success) { reports.append(success); };
        delete dropped;
        QCOMPARE(reports, QList<bool>{false});
    }
};

ZAR_TEST(UserActionTest)
#include "tst_useraction.moc"
