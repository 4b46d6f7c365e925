// The unit interface as the viewer's exports see it.
#include "DruneIntf.h"

ZarRes DruneIntf::StreamUnitFile(const QString& path, const SliceHandler& handler)
{
    return StreamFile(path, nullptr, [&](void*, const char* data, qint64 count, quint32 progress, bool) {
        if (handler)
            handler(data, count, progress);
        return true;
    });
}

ZarRes DruneIntf::AbortUnitFileStream()
{
    return StreamFileAbort();
}

ZarRes DruneIntf::ExportSdfOnUnit(const QString& sdfPath, const QString& targetPath, const SdfExportChoice& choice,
                                  const ProgressHandler& progress, bool* aborted)
{
    // Without a context object the connection is direct: the handler runs
    // on this thread, for this call only.
    QMetaObject::Connection forward;
    if (progress)
        forward = connect(this, &DruneIntfBase::SdfExportProgress, [&progress](short percent) { progress(percent); });
    ZarRes res = SdfExport(sdfPath, targetPath, choice, aborted);
    if (forward)
        disconnect(forward);
    return res;
}

ZarRes DruneIntf::AbortSdfExportOnUnit()
{
    return SdfExportAbort();
}
