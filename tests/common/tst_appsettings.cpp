#include "ZarTest.h"

#include "common/AppEdition.h"
#include "common/AppPersistentSettings.h"
#include "common/AppState.h"

#include <QScopeGuard>
#include <QThread>

class AppSettingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { AppEdition::Set(AppEdition::Kernwell); }

    void editionTitles()
    {
        QCOMPARE(AppEdition::Current(), AppEdition::Kernwell);
        QCOMPARE(AppEdition::Title(), QStringLiteral("Zarnith Kernwell"));
        QCOMPARE(AppEdition::Title(AppEdition::DruneClient), QStringLiteral("Zarnith Drune Client"));
        QCOMPARE(AppEdition::Organisation(), QStringLiteral("ZARNITH Labs"));
        AppEdition::Set(AppEdition::DruneClient);
        QCOMPARE(AppEdition::Current(), AppEdition::DruneClient);
        QCOMPARE(AppEdition::Title(), QStringLiteral("Zarnith Drune Client"));
    }

    void versionTexts()
    {
        QCOMPARE(AppVersionText(), QStringLiteral("2.5.2"));
        QCOMPARE(AppBuildText(), QStringLiteral("Build 260930"));
        QCOMPARE(AppEdition::BuildTarget(), QStringLiteral("A"));
        QCOMPARE(AppEdition::Vendor(), QStringLiteral("AMD"));
        QCOMPARE(AppEdition::ActedUiMode(), QStringLiteral("shell"));
        AppEdition::Set(AppEdition::DruneClient);
        QCOMPARE(AppVersionText(), QStringLiteral("2.5.2"));
        QCOMPARE(AppEdition::ActedUiMode(), QStringLiteral("headless"));
    }

    void vivadoThreadCount_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<unsigned>("ideal");
        QTest::addColumn<unsigned>("count");
        QTest::newRow("zero setting") << QVariant(0) << 8u << 0u;
        QTest::newRow("above the machine") << QVariant(100) << 8u << 8u;
        QTest::newRow("none, 8 processors") << QVariant() << 8u << 8u;
        QTest::newRow("none, 64 processors") << QVariant() << 64u << 32u;
        QTest::newRow("below the machine") << QVariant(4) << 64u << 4u;
    }
    void vivadoThreadCount()
    {
        QFETCH(QVariant, setting);
        QFETCH(unsigned, ideal);
        QFETCH(unsigned, count);
        {
            AppPersistentSettings settings;
            if (setting.isValid())
                settings.setValue(QStringLiteral("Vivado/MaxThreadCount"), setting);
            else
                settings.remove(QStringLiteral("Vivado/MaxThreadCount"));
        }
        QCOMPARE(VivadoThreadCount(ideal), count);
        AppPersistentSettings().remove(QStringLiteral("Vivado/MaxThreadCount"));
    }

    // The settings are INI files in the test's own per-user folder, never
    // the user's, named after organisation and edition.
    void settingsLandInTheIsolatedConfigFolder()
    {
        QVERIFY(QDir::homePath().startsWith(ZarTest::ScratchDir()));
        QString path;
        {
            AppPersistentSettings settings;
            QCOMPARE(settings.format(), QSettings::IniFormat);
            QCOMPARE(settings.scope(), QSettings::UserScope);
            QCOMPARE(settings.organizationName(), QStringLiteral("ZARNITH Labs"));
            QCOMPARE(settings.applicationName(), QStringLiteral("Zarnith Kernwell"));
            path = settings.fileName();
            settings.setValue(QStringLiteral("Settings/DigitGrouping"), QStringLiteral("'"));
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        QVERIFY2(path.startsWith(ZarTest::ScratchDir() + QLatin1Char('/')), qPrintable(path));
        QVERIFY(path.endsWith(QLatin1String("/ZARNITH Labs/Zarnith Kernwell.ini")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("DigitGrouping="));
    }

    // Kernwell and Drune Client on one machine: a value stored by one edition
    // is not seen by the other, and each sees its own at the next access.
    void editionsKeepSeparateSettings()
    {
        const QString key = QStringLiteral("Vivado/MaxThreadCount");
        AppEdition::Set(AppEdition::Kernwell);
        AppPersistentSettings().setValue(key, 12u);
        AppEdition::Set(AppEdition::DruneClient);
        {
            AppPersistentSettings settings;
            QCOMPARE(settings.applicationName(), QStringLiteral("Zarnith Drune Client"));
            QVERIFY(!settings.contains(key));
            QCOMPARE(settings.value(key, 32u).toUInt(), 32u);
            settings.setValue(key, 4u);
        }
        QCOMPARE(AppPersistentSettings().value(key).toUInt(), 4u);
        AppEdition::Set(AppEdition::Kernwell);
        QCOMPARE(AppPersistentSettings().value(key).toUInt(), 12u);
        QCOMPARE(AppPersistentSettings(QStringLiteral("ZARNITH Labs"), QStringLiteral("Zarnith Drune Client"))
                     .value(key)
                     .toUInt(),
                 4u);
        QVERIFY(AppPersistentSettings().fileName() !=
                AppPersistentSettings(AppEdition::Organisation(), AppEdition::Title(AppEdition::DruneClient))
                    .fileName());
    }

    void stateValues()
    {
        AppState* state = AppState::Instance();
        QCOMPARE(AppState::Instance(), state);
        const QVariant before = state->value(QStringLiteral("Drune/Connected"), QVariant());
        QVERIFY(!before.isValid());
        QVERIFY(!before.toBool());
        QVERIFY(!state->contains(QStringLiteral("Drune/Connected")));
        QCOMPARE(state->value(QStringLiteral("Project/Name"), QStringLiteral("none")).toString(),
                 QStringLiteral("none"));

        state->setValue(QStringLiteral("Project/Name"), QStringLiteral("first"));
        state->setValue(QStringLiteral("Project/Name"), QStringLiteral("second"));
        QVERIFY(state->contains(QStringLiteral("Project/Name")));
        QCOMPARE(state->value(QStringLiteral("Project/Name")).toString(), QStringLiteral("second"));
    }

    // Workers write and read while the GUI thread does too.
    void stateIsSharedBetweenThreads()
    {
        AppState* state = AppState::Instance();
        QList<QThread*> threads;
        for (int t = 0; t < 4; ++t) {
            threads << QThread::create([state, t] {
                for (int i = 0; i < 2000; ++i) {
                    state->setValue(QStringLiteral("Worker/%1/%2").arg(t).arg(i % 50), i);
                    state->value(QStringLiteral("Worker/%1/%2").arg((t + 1) % 4).arg(i % 50));
                }
            });
            threads.last()->start();
        }
        for (int i = 0; i < 2000; ++i)
            state->setValue(QStringLiteral("Probe/Connected"), i % 2 == 0);
        for (QThread* thread : threads) {
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        for (int t = 0; t < 4; ++t)
            for (int k = 0; k < 50; ++k)
                QCOMPARE(state->value(QStringLiteral("Worker/%1/%2").arg(t).arg(k)).toInt(), 1950 + k);
        QCOMPARE(state->value(QStringLiteral("Probe/Connected")).toBool(), false);
    }
};

ZAR_TEST(AppSettingsTest)
#include "tst_appsettings.moc"
