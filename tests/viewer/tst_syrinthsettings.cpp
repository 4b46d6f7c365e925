#include "ZarTest.h"

#include "viewer/model/SyrinthPersistentSettings.h"

#include <memory>

namespace {

// A store of its own per case, in the test's scratch folder.
QString FreshStore()
{
    static int counter = 0;
    const QString path = ZarTest::ScratchDir() + QStringLiteral("/syrinth-%1.ini").arg(++counter);
    QFile::remove(path);
    return path;
}

}  // namespace

class SyrinthSettingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultsOfAnEmptyStore()
    {
        SyrinthPersistentSettings settings(FreshStore());
        QCOMPARE(settings.SdfFile(), QString());
        QCOMPARE(settings.ColorPreset(), 0);
        QCOMPARE(settings.CustomBackgroundColor(), QColor(0, 0, 0));
        QCOMPARE(settings.DefaultWaveColor(), QColor(0, 255, 0));
        QCOMPARE(settings.DefaultWaveHeight(), 18);
        QCOMPARE(settings.Font().family(), QStringLiteral("Arial"));
        QCOMPARE(settings.Font().pointSize(), 10);
        QCOMPARE(settings.Font().styleStrategy(), QFont::NoAntialias);
        QCOMPARE(settings.AllSignalsViewType(), 0);
        QCOMPARE(settings.BusSignalOrder(), 0);
        QVERIFY(settings.BusSignalOrderShowDialog());
        QVERIFY(settings.ExportImportGlobal());
        QVERIFY(settings.ExportImportShortcuts());
        QVERIFY(settings.ExportImportWaveCfg());
        QCOMPARE(settings.ExportRadix(), QString());
    }

    void marginsFromTheSpacing_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("marginLow");
        QTest::newRow("missing key gives 4") << QVariant() << 4 << 2 << 2;
        QTest::newRow("odd spacing: upper margin rounds up") << QVariant(5) << 5 << 3 << 2;
        QTest::newRow("one") << QVariant(1) << 1 << 1 << 0;
        QTest::newRow("none") << QVariant(0) << 0 << 0 << 0;
    }
    void marginsFromTheSpacing()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, spacing);
        QFETCH(int, margin);
        QFETCH(int, marginLow);
        const QString path = FreshStore();
        if (stored.isValid())
            QSettings(path, QSettings::IniFormat).setValue("Custom/Wave Spacing", stored);
        SyrinthPersistentSettings settings(path);
        QCOMPARE(settings.WaveSpacing(), spacing);
        QCOMPARE(settings.WaveMargin(), margin);
        QCOMPARE(settings.WaveMarginLow(), marginLow);

        // The setter derives them the same way.
        SyrinthPersistentSettings other(FreshStore());
        other.SetWaveSpacing(spacing);
        QCOMPARE(other.WaveMargin(), margin);
        QCOMPARE(other.WaveMarginLow(), marginLow);
    }

    void presetColours_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("textAndWave");
        QTest::addColumn<QColor>("presetColor");
        QTest::addColumn<QColor>("background");
        const QColor white(255, 255, 255), black(0, 0, 0), red(255, 0, 0), navy(0, 0, 128);
        QTest::newRow("custom: white unchanged") << 0 << white << white << white << navy;
        QTest::newRow("custom: red unchanged") << 0 << red << red << red << navy;
        QTest::newRow("printer: white text turns black") << 1 << white << black << white << white;
        QTest::newRow("printer: red stays red") << 1 << red << red << red << white;
        QTest::newRow("black and white: red turns black") << 2 << red << black << black << white;
        QTest::newRow("black and white: white turns black") << 2 << white << black << black << white;
    }
    void presetColours()
    {
        QFETCH(int, preset);
        QFETCH(QColor, color);
        QFETCH(QColor, textAndWave);
        QFETCH(QColor, presetColor);
        QFETCH(QColor, background);
        SyrinthPersistentSettings settings(FreshStore());
        settings.SetBackgroundColor(QColor(0, 0, 128));
        settings.SetColorPreset(preset);
        QCOMPARE(settings.TextColor(color), textAndWave);
        QCOMPARE(settings.WaveColor(color), textAndWave);
        QCOMPARE(settings.PresetColor(color), presetColor);
        QCOMPARE(settings.BackgroundColor(), background);
        // The custom background is kept for when the preset changes back.
        QCOMPARE(settings.CustomBackgroundColor(), QColor(0, 0, 128));
    }

    void shortNamesOnlyForTrue_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("shortNames");
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("other text") << QVariant("yes") << false;
    }
    void shortNamesOnlyForTrue()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, shortNames);
        SyrinthPersistentSettings settings(FreshStore());
        if (stored.type() == QVariant::Bool)
            settings.SetAllSignalsShortNames(stored.toBool());
        else if (stored.isValid())
            settings.setValue("All Signals/Short Names", stored);
        QCOMPARE(settings.AllSignalsShortNames(), shortNames);
    }

    void aColourTextThatNamesNoColourIsInvalid()
    {
        const QString path = FreshStore();
        QSettings(path, QSettings::IniFormat).setValue("Custom/BackGround", "not-a-colour");
        SyrinthPersistentSettings settings(path);
        QVERIFY(!settings.CustomBackgroundColor().isValid());
        // The other colour, absent, keeps its default.
        QCOMPARE(settings.DefaultWaveColor(), QColor(0, 255, 0));
    }

    void settersWriteTheStoreAtOnce()
    {
        const QString path = FreshStore();
        {
            SyrinthPersistentSettings settings(path);
            settings.SetSdfFile("/captures/run1.sdf");
            settings.SetDefaultWaveColor(QColor(255, 128, 0));
            settings.SetDefaultWaveHeight(24);
            QFont font("Liberation Mono", 12);
            settings.SetFont(font);
            settings.SetExportRadix("Hexadecimal");
            settings.SetExportImportWaveCfg(false);
            settings.sync();
        }
        QSettings raw(path, QSettings::IniFormat);
        QCOMPARE(raw.value("Custom/Default Wave Color").toString(), QStringLiteral("#ff8000"));
        QCOMPARE(raw.value("Files/Sdf file").toString(), QStringLiteral("/captures/run1.sdf"));

        const SyrinthPersistentSettings again(path);
        QCOMPARE(again.SdfFile(), QStringLiteral("/captures/run1.sdf"));
        QCOMPARE(again.DefaultWaveColor(), QColor(255, 128, 0));
        QCOMPARE(again.DefaultWaveHeight(), 24);
        QCOMPARE(again.Font().family(), QStringLiteral("Liberation Mono"));
        QCOMPARE(again.Font().pointSize(), 12);
        QCOMPARE(again.ExportRadix(), QStringLiteral("Hexadecimal"));
        QVERIFY(!again.ExportImportWaveCfg());
    }

    void readAgainAfterTheStoreChanged()
    {
        const QString path = FreshStore();
        SyrinthPersistentSettings settings(path);
        settings.setValue("Custom/Default Wave Height", 30);
        QCOMPARE(settings.DefaultWaveHeight(), 18);  // cached until read again
        settings.Read();
        QCOMPARE(settings.DefaultWaveHeight(), 30);
    }

    void theUsersStoreIsTheViewersOwn()
    {
        const SyrinthPersistentSettings settings;
        QCOMPARE(settings.organizationName(), QStringLiteral("ZARNITH Labs"));
        QCOMPARE(settings.applicationName(), QStringLiteral("Syrinth v2"));
    }
};

ZAR_TEST(SyrinthSettingsTest)
#include "tst_syrinthsettings.moc"
