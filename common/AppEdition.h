// The edition of the main program this process runs as. Both editions are
// built from the same libraries; each program's main() picks its edition
// before anything reads settings, and everything else asks here.
#pragma once

#include <QString>

class AppEdition
{
public:
    enum Id { Kernwell = 0, DruneClient = 1 };

    static void Set(Id id);
    static Id Current();

    // The edition title: application name, QSettings application name,
    // window title and the texts that name the edition.
    static QString Title();
    static QString Title(Id id);

    // Organisation of the persisted settings, the same for both editions.
    static QString Organisation();
};
