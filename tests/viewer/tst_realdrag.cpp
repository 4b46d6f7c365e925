// Real pointer drags: a signal from the all-signals window onto the name
// column, and a row of the name column to another place, made with
// xdotool on a virtual X server against a panel in its own process.
#include "ZarTest.h"

#include "VirtualDisplay.h"
#include "WavesCfgFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

class RealDragTest : public QObject
{
    Q_OBJECT
    VirtualDisplay display;
    QProcess child;
    QString output;
    QString lastLine;

    QProcessEnvironment Environment() const { return display.Environment(); }
    // The next line the panel's process printed that begins with prefix;
    // empty after the time-out. Reading only appends to the buffer, so the
    // wait may ask as often as it likes.
    QString LineStartingWith(const QString& prefix, int timeoutMs = 20000)
    {
        QString found;
        ZarTest::WaitFor(
            [&] {
                if (!found.isEmpty())
                    return true;
                child.waitForReadyRead(20);
                output += QString::fromLatin1(child.readAll());
                int end = output.indexOf(QLatin1Char('\n'));
                while (end >= 0) {
                    const QString line = output.left(end).trimmed();
                    output.remove(0, end + 1);
                    if (line.startsWith(prefix)) {
                        found = line;
                        return true;
                    }
                    lastLine = line;
                    end = output.indexOf(QLatin1Char('\n'));
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    // Sends a command to the panel's process and returns its answer.
    QString Ask(const QString& command)
    {
        child.write((command + QLatin1Char('\n')).toLatin1());
        return LineStartingWith(command).mid(command.size() + 1);
    }
    // Presses at from, moves in small steps past the drag distance, then to
    // to, and releases there.
    bool Drag(const QPoint& from, const QPoint& to)
    {
        QProcess tool;
        tool.setProcessEnvironment(Environment());
        const QStringList steps = {
            QStringLiteral("mousemove %1 %2").arg(from.x()).arg(from.y()),
            QStringLiteral("sleep 0.2"),
            QStringLiteral("mousedown 1"),
            QStringLiteral("sleep 0.2"),
            QStringLiteral("mousemove %1 %2").arg(from.x() + 4).arg(from.y() + 4),
            QStringLiteral("sleep 0.2"),
            QStringLiteral("mousemove %1 %2").arg(from.x() + 12).arg(from.y() + 12),
            QStringLiteral("sleep 0.4"),
            QStringLiteral("mousemove %1 %2").arg((from.x() + to.x()) / 2).arg((from.y() + to.y()) / 2),
            QStringLiteral("sleep 0.4"),
            QStringLiteral("mousemove %1 %2").arg(to.x()).arg(to.y() - 1),
            QStringLiteral("sleep 0.4"),
            QStringLiteral("mousemove %1 %2").arg(to.x()).arg(to.y()),
            QStringLiteral("sleep 0.4"),
            QStringLiteral("mouseup 1"),
            QStringLiteral("sleep 0.4"),
        };
        tool.start(QStringLiteral("xdotool"), steps.join(QLatin1Char(' ')).split(QLatin1Char(' ')));
        return tool.waitForFinished(30000) && tool.exitCode() == 0;
    }
    QList<QPoint> Points()
    {
        const QStringList numbers = Ask(QStringLiteral("POINTS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QList<QPoint> points;
        for (int i = 0; i + 1 < numbers.size(); i += 2)
            points << QPoint(numbers.at(i).toInt(), numbers.at(i + 1).toInt());
        return points;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!VirtualDisplay::ToolsInstalled())
            QSKIP("xdotool and Xvfb are needed for real drags (scripts/install-deps.sh installs them)");
        QVERIFY(display.Start());
        child.setProcessEnvironment(Environment());
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(ZarTest::BinaryDir() + QStringLiteral("/tests/viewer_dragchild"),
                    {NewSdf(), FreshPath(QStringLiteral("dragchild%1.ini"))});
        QVERIFY(child.waitForStarted(10000));
        QVERIFY2(!LineStartingWith(QStringLiteral("READY"), 30000).isEmpty(), qPrintable(lastLine));
    }
    void cleanupTestCase()
    {
        if (child.state() == QProcess::Running) {
            child.write("QUIT\n");
            if (!child.waitForFinished(5000))
                child.kill();
        }
    }

    // Both drags in order: the second sees the rows the first left.
    void signalFromTheWindowThenRowMove()
    {
        QCOMPARE(Ask(QStringLiteral("ROWS")), QStringLiteral("data a b c nib"));
        QList<QPoint> points = Points();
        QCOMPARE(points.size(), 4);
        // c from the all-signals window onto the lower half of data: after it.
        QVERIFY(Drag(points.at(0), points.at(1)));
        QVERIFY(ZarTest::WaitFor([&] { return Ask(QStringLiteral("ROWS")) == QLatin1String("data c a b c nib"); },
                                 10000));
        // The row nib onto the upper half of data: moved before it.
        points = Points();
        QVERIFY(Drag(points.at(2), points.at(3)));
        QVERIFY(ZarTest::WaitFor([&] { return Ask(QStringLiteral("ROWS")) == QLatin1String("nib data c a b c"); },
                                 10000));
    }
};

ZAR_TEST(RealDragTest)
#include "tst_realdrag.moc"
