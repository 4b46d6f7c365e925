// A link configuration page bound to a project of its own, on the small
// device database of tests/coreinsertion/data/FpgaDb. Families in database
// order: Artix-7 (xc7a35tcpg236-1), Kintex UltraScale (xcku040-ffva1156-2-e
// with GTH banks 224 to 228, xcku035-fbva676-2-e without 225), Kintex
// UltraScale+ (xcku5p-ffvb676-2-e, GTY 224 to 227), Kintex-7
// (xc7k325tffg900-2 and -1 with GTX banks 115, 116, 117, xc7k325tfbg676-1
// with 116 and 117; bank 115 has lanes 0 and 1 and one reference clock
// only) and Versal Prime (xcvm1802-vsva2197-2MP-e-S, GTY 103 to 106). Every
// part has the I/O pins A10, A11, B2 and C3.
#pragma once

#include "ZarTest.h"

#include "coreinsertion/CiLinkCfg.h"

#include "config/CfgDB.h"
#include "config/FpgaDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

inline void OpenTestDeviceDatabase()
{
    FpgaDb* db = FpgaDb::Instance();
    if (db->Families().isEmpty())
        db->Open(ZarTest::SourceDir() + QStringLiteral("/tests/coreinsertion/data/FpgaDb/FpgaDb.xml"));
}

struct LinkPage
{
    // Target platform 0 (ZP-1) limits line rates to 12.5 Gb/s.
    explicit LinkPage(int platform = 0, bool bind = true)
    {
        OpenTestDeviceDatabase();
        project.SetTargetPlatform(platform);
        if (bind) {
            page.SetCfg(&project, true);
            page.UpdateFromCfg();
        }
    }

    CfgDBLinkSettings& Link() { return *project.CoreInsertion()->LinkSettings(); }

    template <class W>
    W* Find(const char* name)
    {
        W* widget = page.findChild<W*>(QLatin1String(name));
        if (!widget)
            qWarning("No widget %s", name);
        return widget;
    }
    QComboBox* Combo(const char* name) { return Find<QComboBox>(name); }
    QCheckBox* Check(const char* name) { return Find<QCheckBox>(name); }

    static QStringList Items(const QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        return items;
    }
    QStringList Items(const char* name) { return Items(Combo(name)); }

    // Declared first: the page reads it until it goes.
    CfgDB project;
    CiLinkCfg page;
};
