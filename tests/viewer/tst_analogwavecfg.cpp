// The analog wave settings dialog as the user meets it: the limits of the
// chosen radix, range fields moved between signed and unsigned forms, the
// codes stored on closing, the automatic range, the height and the refusal
// of a range beyond the limits.
#include "ZarTest.h"

#include "WavesCfgFixture.h"
#include "../insertion/ModalDialogs.h"

#include "common/ZarMsgBox.h"
#include "viewer/model/AnalogRange.h"
#include "viewer/widgets/AnalogWaveCfg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>
#include <vector>

namespace {

struct Waves
{
    WaveCfg* Add(quint32 width, qint32 radix)
    {
        waves.push_back(std::unique_ptr<WaveCfg>(NewWave(&tree, quint32(waves.size() + 1), "w", width)));
        waves.back()->SetRadix(radix);
        list.append(waves.back().get());
        return waves.back().get();
    }
    CfgTree tree;
    std::vector<std::unique_ptr<WaveCfg>> waves;
    QVector<WaveCfg*> list;
};

template <typename T>
T* Child(QWidget* dialog, const char* name)
{
    return dialog->findChild<T*>(QLatin1String(name));
}

QString Text(QWidget* dialog, const char* name)
{
    if (auto* label = Child<QLabel>(dialog, name))
        return label->text();
    if (auto* edit = Child<QLineEdit>(dialog, name))
        return edit->text();
    return QStringLiteral("<none>");
}

// Runs the dialog on the waves; step acts on it while it is shown, then it
// is closed. The radix chosen.
qint32 Run(QVector<WaveCfg*>& waves, const std::function<void(AnalogWaveCfg*)>& step)
{
    AnalogWaveCfg dialog;
    dialog.SetWaves(&waves);
    WhenShown<AnalogWaveCfg>([step](AnalogWaveCfg* shown) {
        step(shown);
        Press(shown, "Close_pushButton");
    });
    dialog.exec();
    return dialog.SelectedRadix();
}

}  // namespace

class AnalogWaveCfgTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ZarMsgBox::setGuiEnabled(false);
    }
    void cleanupTestCase()
    {
        ZarMsgBox::setGuiEnabled(true);
    }

    void limits_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("isSigned");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("maximum");
        QTest::newRow("8 bits unsigned") << 8 << false << "0" << "255";
        QTest::newRow("8 bits signed") << 8 << true << "-128" << "127";
        QTest::newRow("64 bits unsigned") << 64 << false << "0" << "18446744073709551615";
        QTest::newRow("64 bits signed") << 64 << true << "-9223372036854775808" << "9223372036854775807";
        QTest::newRow("1 bit signed") << 1 << true << "-1" << "0";
    }
    void limits()
    {
        QFETCH(int, bits);
        QFETCH(bool, isSigned);
        QFETCH(QString, minimum);
        QFETCH(QString, maximum);
        QCOMPARE(AnalogRange::MinimumText(bits, isSigned), minimum);
        QCOMPARE(AnalogRange::MaximumText(bits, isSigned), maximum);
    }

    void oneUnsignedWaveWithAutomaticRange()
    {
        Waves w;
        w.Add(8, WaveCfg::Unsigned);
        QString seen;
        Run(w.list, [&](AnalogWaveCfg* d) {
            seen = QStringList{Text(d, "NumberOfBits_valueLabel"), Text(d, "MinimumValue_valueLabel"),
                               Text(d, "MaximumValue_valueLabel"), Text(d, "RangeMinimumValue_lineEdit"),
                               Text(d, "RangeMaximumValue_lineEdit")}
                       .join(' ');
            seen += Child<QLineEdit>(d, "RangeMinimumValue_lineEdit")->isEnabled() ? " enabled" : " disabled";
            seen += Child<QCheckBox>(d, "UnsignedValue_checkBox")->isChecked() ? " unsigned" : "";
        });
        QCOMPARE(seen, QString("8 0 255 0 255 disabled unsigned"));
        QVERIFY(w.list.first()->Analog());
    }

    void radixChoiceMovesTheRangeFields()
    {
        Waves w;
        WaveCfg* wave = w.Add(8, WaveCfg::Unsigned);
        wave->AnalogSettings().rangeAutomatic = false;
        wave->AnalogSettings().rangeMinimum = 10;
        wave->AnalogSettings().rangeMaximum = 200;
        QStringList steps;
        const qint32 radix = Run(w.list, [&](AnalogWaveCfg* d) {
            auto fields = [d] {
                return Text(d, "RangeMinimumValue_lineEdit") + " " + Text(d, "RangeMaximumValue_lineEdit");
            };
            steps << fields();
            Child<QCheckBox>(d, "TwosComplementValue_checkBox")->click();
            steps << Text(d, "MinimumValue_valueLabel") + " " + Text(d, "MaximumValue_valueLabel");
            steps << fields();
            Child<QLineEdit>(d, "RangeMinimumValue_lineEdit")->setText("-100");
            Child<QLineEdit>(d, "RangeMaximumValue_lineEdit")->setText("-1");
            Child<QCheckBox>(d, "UnsignedValue_checkBox")->click();
            steps << fields();
            Child<QCheckBox>(d, "UnsignedValue_checkBox")->click();  // chosen already: nothing moves
            steps << fields();
            Child<QCheckBox>(d, "TwosComplementValue_checkBox")->click();
            steps << fields();
        });
        QCOMPARE(steps, (QStringList{"10 200", "-128 127", "-118 72", "28 127", "28 127", "-100 -1"}));
        // Closed with signed limits: offset-binary codes.
        QCOMPARE(radix, qint32(WaveCfg::SignedTwos));
        QCOMPARE(wave->AnalogSettings().rangeMinimum, quint64(28));
        QCOMPARE(wave->AnalogSettings().rangeMaximum, quint64(127));
        QVERIFY(!wave->AnalogSettings().rangeAutomatic);
    }

    void unsignedFieldsBecomeSignedOnesAtTheSamePlace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("toSigned");
        QTest::addColumn<QString>("converted");
        QTest::newRow("10 to signed") << "10" << true << "-118";
        QTest::newRow("200 to signed") << "200" << true << "72";
        QTest::newRow("-100 to unsigned") << "-100" << false << "28";
        QTest::newRow("-1 to unsigned") << "-1" << false << "127";
        QTest::newRow("no number reads as 0") << "x" << true << "-128";
    }
    void unsignedFieldsBecomeSignedOnesAtTheSamePlace()
    {
        QFETCH(QString, text);
        QFETCH(bool, toSigned);
        QFETCH(QString, converted);
        QCOMPARE(AnalogRange::ConvertText(text, 8, toSigned), converted);
    }

    void closingWithSignedFieldsStoresCodes()
    {
        Waves w;
        WaveCfg* wave = w.Add(8, WaveCfg::SignedTwos);
        wave->AnalogSettings().rangeAutomatic = false;
        Run(w.list, [&](AnalogWaveCfg* d) {
            Child<QLineEdit>(d, "RangeMinimumValue_lineEdit")->setText("-100");
            Child<QLineEdit>(d, "RangeMaximumValue_lineEdit")->setText("-1");
        });
        QCOMPARE(wave->AnalogSettings().rangeMinimum, quint64(28));
        QCOMPARE(wave->AnalogSettings().rangeMaximum, quint64(127));
    }

    void twoWidthsShowNoLimitsUntilARadixIsChosen()
    {
        Waves w;
        w.Add(8, WaveCfg::Hexadecimal);
        w.Add(16, WaveCfg::Unsigned);
        QStringList steps;
        Run(w.list, [&](AnalogWaveCfg* d) {
            QString checked;
            for (const char* box : {"BinValue_checkBox", "HexValue_checkBox", "UnsignedValue_checkBox",
                                    "TwosComplementValue_checkBox", "SignBitValue_checkBox"})
                checked += Child<QCheckBox>(d, box)->isChecked() ? "x" : "-";
            steps << checked + " " + Text(d, "NumberOfBits_valueLabel") + " " + Text(d, "MinimumValue_valueLabel") +
                         " " + Text(d, "MaximumValue_valueLabel");
            Child<QCheckBox>(d, "RangeAutomatic_checkBox")->click();  // off: the fields can be edited
            Child<QCheckBox>(d, "UnsignedValue_checkBox")->click();
            steps << Text(d, "MinimumValue_valueLabel") + " " + Text(d, "MaximumValue_valueLabel") + " " +
                         Text(d, "RangeMinimumValue_lineEdit") + " " + Text(d, "RangeMaximumValue_lineEdit");
        });
        QCOMPARE(steps, (QStringList{"----- - - -", "0 255 0 255"}));
    }

    void automaticRangeFitsEachWavesOwnWidth()
    {
        Waves w;
        WaveCfg* narrow = w.Add(8, WaveCfg::Hexadecimal);
        WaveCfg* wide = w.Add(16, WaveCfg::Hexadecimal);
        for (WaveCfg* wave : w.list) {
            wave->AnalogSettings().rangeAutomatic = false;
            wave->AnalogSettings().rangeMaximum = 3;
        }
        Run(w.list, [&](AnalogWaveCfg* d) { Child<QCheckBox>(d, "RangeAutomatic_checkBox")->click(); });
        QCOMPARE(narrow->AnalogSettings().rangeMaximum, quint64(255));
        QCOMPARE(wide->AnalogSettings().rangeMaximum, quint64(65535));
        QVERIFY(wide->AnalogSettings().rangeAutomatic);
    }

    void height_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<quint32>("height");
        QTest::newRow("3 is raised to 5") << "3" << 5u;
        QTest::newRow("60 is taken") << "60" << 60u;
        QTest::newRow("an empty field keeps the height") << "" << 18u;
    }
    void height()
    {
        QFETCH(QString, field);
        QFETCH(quint32, height);
        Waves w;
        WaveCfg* wave = w.Add(8, WaveCfg::Unsigned);
        wave->SetHeight(18);
        Run(w.list, [&](AnalogWaveCfg* d) {
            auto* edit = Child<QLineEdit>(d, "HeightInPixels_lineEdit");
            edit->setValidator(nullptr);  // 3 is refused by the field while typing, not by a paste
            edit->setText(field);
        });
        QCOMPARE(wave->Height(), height);
    }

    void rangeFieldsKeepOnlyDigitsAndMinus()
    {
        Waves w;
        WaveCfg* wave = w.Add(8, WaveCfg::Unsigned);
        wave->AnalogSettings().rangeAutomatic = false;
        QString seen;
        Run(w.list, [&](AnalogWaveCfg* d) {
            Child<QLineEdit>(d, "RangeMaximumValue_lineEdit")->setText("1a2");
            seen = Text(d, "RangeMaximumValue_lineEdit");
        });
        QCOMPARE(seen, QString("12"));
    }

    void aRangeBeyondTheLimitsIsRefused()
    {
        Waves w;
        WaveCfg* wave = w.Add(8, WaveCfg::Unsigned);
        wave->AnalogSettings().rangeAutomatic = false;
        QStringList messages;
        QMetaObject::Connection connection = QObject::connect(
            ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel, [&](const QString& text) { messages << text; });
        bool stayedOpen = false;
        Run(w.list, [&](AnalogWaveCfg* d) {
            Child<QLineEdit>(d, "RangeMaximumValue_lineEdit")->setText("300");
            Press(d, "Close_pushButton");
            stayedOpen = d->isVisible();
            Child<QLineEdit>(d, "RangeMaximumValue_lineEdit")->setText("250");
        });
        QObject::disconnect(connection);
        QVERIFY(stayedOpen);
        QVERIFY(messages.join('\n').contains("The selected range is not within the minimum and maximum values."));
        QCOMPARE(wave->AnalogSettings().rangeMaximum, quint64(250));
    }
};

ZAR_TEST(AnalogWaveCfgTest)
#include "tst_analogwavecfg.moc"
