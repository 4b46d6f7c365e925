#include "WavesCfgRead.h"

#include "WavesCfg.h"

WavesCfgRead::WavesCfgRead(SdfIntf* sdf, const SdfFile* file, WavesCfg* root, QObject* parent)
    : QObject(parent), sdf(sdf), file(file), root(root)
{
    connect(root, &RootCfg::ShowProgressBusDialog, this, &WavesCfgRead::ShowProgressBusDialog,
            Qt::DirectConnection);
}

int WavesCfgRead::Read(std::atomic<quint8>* progress, bool check, const CfgReadStop& stop, WavesCfg::FileRead* read)
{
    bool changed = false;
    int result = root->ReadCfgFile(check, &fate, stop, progress, read);
    if (result == 0)
        result = root->CheckAgainstSdf(&changed);
    if (result == 0)
        result = root->ReplayActions(progress, &changed);
    if (result == 0)
        result = root->DropMissingWaves(&changed);
    if (!changed)
        return result;
    if (result == 0) {
        result = root->StoreCfgFile(true);
        if (result == 0)
            result = root->ReadCfgFile(check, nullptr, stop);
    }
    if (result != 0)
        return result;
    if (root->HiddenWaves().PurgeMissing())
        root->StoreCfgFile(false);
    return 0;
}
