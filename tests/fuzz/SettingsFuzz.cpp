// libFuzzer target: every input is a settings bundle (.sef) imported into
// the viewer of a small database, every part of it accepted as a user
// would: the global settings, the wave configuration and the shortcuts.
#include "ConfigFuzzSupport.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "viewer/model/SettingsExportImport.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/WavesCfg.h"

#include <QFile>

#include <cstdint>

namespace {

// Accepts the bundle dialog and names the input; boxes are only counted.
class AcceptingUser : public SettingsExportImportUi
{
public:
    void RunDialog(SettingsBundleDialogState& state) override { state.accepted = true; }
    QString AskFileName(bool, const QString&) override { return fileName; }
    void Inform(const QString&, const QString&) override {}

    QString fileName;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ConfigFuzzInitialize(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AcceptingUser user;
    user.fileName = ConfigFuzzWriteInput(QStringLiteral("input.sef"), data, size);
    const QString sdfPath = ConfigFuzzWriteDatabase(QStringLiteral("bundle.sdf"));
    if (user.fileName.isEmpty() || sdfPath.isEmpty())
        return 0;
    QFile::remove(SdfIntf::WaveConfigPath(sdfPath));
    SdfIntf sdf;
    if (sdf.Open(new SdfFileLocal(sdfPath)) != 0)
        return 0;
    SyrinthPersistentSettings settings(ConfigFuzzFolder() + QStringLiteral("/settings.ini"));
    settings.SetExportImportGlobal(true);
    settings.SetExportImportWaveCfg(true);
    settings.SetExportImportShortcuts(true);
    WavesCfg cfg(&sdf, &settings);
    SettingsExportImport bundle(&settings, &cfg, &user);
    bundle.Import();
    settings.clear();
    return 0;
}
