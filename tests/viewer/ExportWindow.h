// A viewer window whose exports go to a folder of their own, driven as the
// user drives it: a database opened, the "Export waves" button, choices in
// the dialog and its Export. Message boxes are off and their texts kept.
#pragma once

#include "ZarTest.h"

#include "ScratchFiles.h"

#include "common/ZarMsgBox.h"
#include "viewer/importexport/SdfExportDialog.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/widgets/WavePanel.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <functional>

// The toolbar button that opens the export dialog.
inline QToolButton* ExportButton(Syrinth& window)
{
    for (QToolButton* button : window.findChildren<QToolButton*>())
        if (button->toolTip() == QStringLiteral("Export waves"))
            return button;
    return nullptr;
}

struct ExportWindow
{
    // The exports go to the folder "<name>-out" of the scratch folder.
    explicit ExportWindow(const QString& name)
        : settings(FreshPath(QStringLiteral("export-settings-%1.ini"))), window(nullptr, &settings)
    {
        folder = ZarTest::ScratchDir() + QLatin1Char('/') + name + QStringLiteral("-out");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QObject::connect(&window, &Syrinth::RequestDefaultExportFolder, [this](QString* answer) { *answer = folder; });
        ZarMsgBox::setGuiEnabled(false);
        QObject::connect(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel, &window,
                         [this](const QString& text) { boxes.append(text); });
        panel = window.findChild<WavePanel*>();
    }

    // Opened by the panel itself: the window's load action reaches the
    // panel with the panel's action handling.
    bool Open(const QString& path)
    {
        return panel && panel->OpenFile(path) == 0 &&
               ZarTest::WaitFor([this] { return panel->DataBaseState().IsOpen(); }, 20000);
    }

    // The window's load action, as "Load signal database" gives it: a dump
    // or a raw capture is imported first.
    bool Load(const QString& path, int waitMs = 20000)
    {
        QSignalSpy loaded(&window, &Syrinth::DataBaseLoaded);
        window.QueueLoadSdfFile(path);
        return ZarTest::WaitFor([&] { return !loaded.isEmpty(); }, waitMs) && loaded.first().first().toBool();
    }

    // The window's Export button, then choose in the dialog and its Export;
    // the texts of the boxes that followed (empty when none came).
    QStringList Export(const std::function<void(SdfExportDialog*)>& choose, int waitMs = 20000)
    {
        const int before = boxes.size();
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<SdfExportDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isEnabled())
                return;
            choose(dialog);
            dialog->on_export_pushButton_clicked();
        });
        driver.start();
        ExportButton(window)->click();
        ZarTest::WaitFor([&] { return boxes.size() > before; }, waitMs);
        driver.stop();
        return boxes.mid(before);
    }

    QString folder;
    SyrinthPersistentSettings settings;
    Syrinth window;
    WavePanel* panel = nullptr;
    // The texts of every box since the window was made.
    QStringList boxes;
};
