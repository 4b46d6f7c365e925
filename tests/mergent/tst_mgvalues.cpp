#include "ZarTest.h"

#include "mergent/CrossTriggerOffsets.h"
#include "mergent/Fuse.h"
#include "mergent/MgResultCodes.h"
#include "mergent/SampleRanges.h"
#include "mergent/SignalSelection.h"

#include <QDataStream>

using RangePairs = QList<QPair<quint64, quint64>>;

class MgSampleRangesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<RangePairs>("ranges");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<QString>("error");
        QTest::newRow("two ranges") << "0-99,200-299" << RangePairs{{0, 99}, {200, 299}} << quint64(200) << "";
        QTest::newRow("one number") << "42" << RangePairs{{42, 42}} << quint64(1) << "";
        QTest::newRow("trailing dash") << "42-" << RangePairs{{42, 42}} << quint64(1) << "";
        QTest::newRow("leading dash") << "-5" << RangePairs{{5, 5}} << quint64(1) << "";
        QTest::newRow("double dash") << "1--3" << RangePairs{{1, 3}} << quint64(3) << "";
        QTest::newRow("three numbers skipped") << "1-2-3,7" << RangePairs{{7, 7}} << quint64(1) << "";
        QTest::newRow("empty text") << "" << RangePairs{} << quint64(0) << "";
        QTest::newRow("bad stop")
            << "0-x" << RangePairs{} << quint64(0) << "Range '0-x' is malformed.\nRange stop value 'x' is invalid.";
        QTest::newRow("stops at the bad item")
            << "0-9,x,20-29" << RangePairs{{0, 9}} << quint64(10) << "Range 'x' is malformed.\nRange start value 'x' is invalid.";
        QTest::newRow("stop before start refused")
            << "9-3" << RangePairs{} << quint64(0) << "Range '9-3' is malformed.\nRange stop value '3' is invalid.";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(RangePairs, ranges);
        QFETCH(quint64, total);
        QFETCH(QString, error);
        SampleRangeList list;
        ZarRes res = list.Parse(text);
        RangePairs got;
        for (const SampleRange& r : list.Ranges())
            got.append({r.first, r.last});
        QCOMPARE(got, ranges);
        QCOMPARE(list.TotalSamples(), total);
        if (error.isEmpty()) {
            QVERIFY(res.IsEmpty());
        } else {
            QCOMPARE(res.Codes(), QList<quint32>{0x81004003u});
            QCOMPARE(res.Entry(0).text, error);
            QCOMPARE(res.Entry(0).severity, 4);
        }
        QVERIFY(list.At(list.Count()) == nullptr);
    }

    void projectPaths()
    {
        QCOMPARE(AbsoluteProjectPath(QStringLiteral("/p/q/cfg.mgc"), QStringLiteral("../raw/a.rawi")),
                 QStringLiteral("/p/raw/a.rawi"));
        QCOMPARE(AbsoluteProjectPath(QStringLiteral("/p/q/cfg.mgc"), QStringLiteral("/abs/./b.rawi")),
                 QStringLiteral("/abs/b.rawi"));
        QCOMPARE(RelativeProjectPath(QStringLiteral("/p/cfg.mgc"), QStringLiteral("/p/raw/a.rawi")),
                 QStringLiteral("raw/a.rawi"));
    }

    void elapsedText_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("1 h 2 min 3.004 s") << qint64(3723004) << "01h02m03s004";
        QTest::newRow("25 h wraps to 1 h") << qint64(90000000) << "01h00m00s000";
        QTest::newRow("zero") << qint64(0) << "00h00m00s000";
    }
    void elapsedText()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(Fuse::ElapsedText(ms), text);
    }
};

class MgCrossTriggerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void compute_data()
    {
        QTest::addColumn<quint64>("frequency");
        QTest::addColumn<QList<bool>>("masters");
        QTest::addColumn<QList<quint64>>("counters");
        QTest::addColumn<QList<qint64>>("offsets");
        QTest::newRow("slave after master") << quint64(100000000) << QList<bool>{true, false}
                                            << QList<quint64>{1000, 1500} << QList<qint64>{0, 5000};
        QTest::newRow("slave wrapped below master") << quint64(100000000) << QList<bool>{true, false}
                                                    << QList<quint64>{1048000, 100} << QList<qint64>{0, 6750};
        QTest::newRow("no master") << quint64(100000000) << QList<bool>{false, false} << QList<quint64>{1, 2}
                                   << QList<qint64>{-1, -1};
        QTest::newRow("frequency 0") << quint64(0) << QList<bool>{false, true} << QList<quint64>{5, 9}
                                     << QList<qint64>{0, 0};
        QTest::newRow("no entries") << quint64(100000000) << QList<bool>{} << QList<quint64>{} << QList<qint64>{};
        QTest::newRow("large counter exact") << quint64(3) << QList<bool>{true, false}
                                             << QList<quint64>{0, 1000000} << QList<qint64>{0, 333333333333333};
    }
    void compute()
    {
        QFETCH(quint64, frequency);
        QFETCH(QList<bool>, masters);
        QFETCH(QList<quint64>, counters);
        QFETCH(QList<qint64>, offsets);
        QList<CrossTriggerEntry> entries;
        for (int i = 0; i < masters.size(); ++i)
            entries.append(CrossTriggerEntry{masters.at(i), counters.at(i)});
        CrossTriggerOffsets calc;
        calc.frequency = frequency;
        const ZarResV<QList<qint64>> res = calc.Compute(entries);
        QVERIFY(res.IsEmpty());
        QCOMPARE(res.value, offsets);
    }

    void twoMastersGiveNoOffsets()
    {
        CrossTriggerOffsets calc;
        calc.frequency = 100000000;
        const ZarResV<QList<qint64>> res = calc.Compute({{true, 1}, {true, 2}, {false, 3}});
        QCOMPARE(res.Codes(), QList<quint32>{0x81005002u});
        QCOMPARE(res.Entry(0).text, QStringLiteral("Too many (2) cross-triggering masters defined."));
        QVERIFY(res.value.isEmpty());
        QVERIFY(!calc.hasMaster);
    }

    // The input tabs' recomputation at 100 MHz (10 ns a tick): wrapped
    // counters raised, the master chosen, the offsets versus the master.
    void recomputeTabs_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QList<bool>>("masters");
        QTest::addColumn<QList<quint32>>("counters");
        QTest::addColumn<QList<quint32>>("shown");
        QTest::addColumn<QList<bool>>("chosen");
        QTest::addColumn<QList<qint64>>("offsets");
        QTest::addColumn<quint32>("code");
        QTest::newRow("a counter that wrapped is raised by 2^20")
            << true << QList<bool>{false, false} << QList<quint32>{1048000, 100} << QList<quint32>{1048000, 1048676}
            << QList<bool>{true, false} << QList<qint64>{0, 6760} << 0u;
        QTest::newRow("half a turn apart does not wrap")
            << true << QList<bool>{false, false} << QList<quint32>{500000, 100} << QList<quint32>{500000, 100}
            << QList<bool>{false, true} << QList<qint64>{4999000, 0} << 0u;
        QTest::newRow("the first of equal lowest counters is master")
            << true << QList<bool>{false, false, false} << QList<quint32>{300, 200, 200}
            << QList<quint32>{300, 200, 200} << QList<bool>{false, true, false} << QList<qint64>{1000, 0, 0} << 0u;
        QTest::newRow("a tab without a file counts 0 and becomes master")
            << true << QList<bool>{false, false} << QList<quint32>{40, 0} << QList<quint32>{40, 0}
            << QList<bool>{false, true} << QList<qint64>{400, 0} << 0u;
        QTest::newRow("the user's master stays when not automatic")
            << false << QList<bool>{false, true} << QList<quint32>{1000, 1500} << QList<quint32>{1000, 1500}
            << QList<bool>{false, true} << QList<qint64>{10480750, 0} << 0u;
        QTest::newRow("no master, no offsets") << false << QList<bool>{false, false} << QList<quint32>{1000, 1500}
                                               << QList<quint32>{1000, 1500} << QList<bool>{false, false}
                                               << QList<qint64>{-1, -1} << 0u;
        QTest::newRow("two masters keep the offsets unknown")
            << false << QList<bool>{true, true} << QList<quint32>{1, 2} << QList<quint32>{1, 2}
            << QList<bool>{true, true} << QList<qint64>{} << 0x81005002u;
        QTest::newRow("counters that keep wrapping")
            << true << QList<bool>{false, false, false} << QList<quint32>{0, 349525, 699050}
            << QList<quint32>{} << QList<bool>{false, false, false} << QList<qint64>{-1, -1, -1} << 0x81005004u;
    }
    void recomputeTabs()
    {
        QFETCH(bool, automatic);
        QFETCH(QList<bool>, masters);
        QFETCH(QList<quint32>, counters);
        QFETCH(QList<quint32>, shown);
        QFETCH(QList<bool>, chosen);
        QFETCH(QList<qint64>, offsets);
        QFETCH(quint32, code);
        CrossTriggerTabs tabs;
        tabs.counters = counters;
        tabs.masters = masters;
        const ZarRes res = RecomputeCrossTrigger(tabs, 100000000, automatic);
        QCOMPARE(res.Codes(), code ? QList<quint32>{code} : QList<quint32>{});
        QCOMPARE(tabs.masters, chosen);
        if (!shown.isEmpty())
            QCOMPARE(tabs.counters, shown);
        QCOMPARE(tabs.offsets, offsets);
    }

    void recomputeWithoutTabsDoesNothing()
    {
        CrossTriggerTabs tabs;
        QVERIFY(RecomputeCrossTrigger(tabs, 100000000, true).IsEmpty());
        QVERIFY(tabs.offsets.isEmpty());
    }
};

class MgSignalSelectionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<int>("signalCount");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("no signals, invalid colour") << 0 << QColor();
        QTest::newRow("two signals") << 2 << QColor(10, 20, 30);
    }
    void roundTrip()
    {
        QFETCH(int, signalCount);
        QFETCH(QColor, colour);
        SignalSelection s;
        s.fileId = 7;
        s.path = QStringLiteral("/x/a.rawi");
        if (signalCount > 0) {
            s.Append(new SignalSelection::Signal{QStringLiteral("a"), 8, 0});
            s.Append(new SignalSelection::Signal{QStringLiteral("b"), 1, 9});
        }
        s.SetColour(colour);
        s.SetPrefix(true);
        s.SetLabel(QStringLiteral("unit 1"));
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << s;
        }
        SignalSelection back;
        QDataStream in(bytes);
        in >> back;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(back.fileId, 7);
        QCOMPARE(back.path, s.path);
        QCOMPARE(back.Count(), signalCount);
        if (signalCount) {
            QCOMPARE(back.At(0)->name, QStringLiteral("a"));
            QCOMPARE(back.At(1)->name, QStringLiteral("b"));
            QCOMPARE(back.At(1)->width, 1u);
            QCOMPARE(back.At(1)->offset, 9u);
        }
        QCOMPARE(back.Colour().isValid(), colour.isValid());
        QCOMPARE(back.Colour(), colour);
        QVERIFY(back.Prefix());
        QCOMPARE(back.Label(), QStringLiteral("unit 1"));
        QVERIFY(back.At(signalCount) == nullptr);
    }

    void byteFormStartsWithIdPathAndCount()
    {
        SignalSelection s;
        s.fileId = 1;
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << s;
        // id 1, a null path (length 0xFFFFFFFF), count 0, big-endian.
        QCOMPARE(bytes.left(12).toHex(), QByteArray("00000001ffffffff00000000"));
    }

    void damagedCountStopsAtTheEndOfTheBytes()
    {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << qint32(1) << QString() << qint32(0x7fffffff);
        }
        SignalSelection back;
        QDataStream in(bytes);
        in >> back;
        QCOMPARE(back.Count(), 0);
        QVERIFY(in.status() != QDataStream::Ok);
    }
};

ZAR_TEST(MgSampleRangesTest)
ZAR_TEST(MgCrossTriggerTest)
ZAR_TEST(MgSignalSelectionTest)
#include "tst_mgvalues.moc"
